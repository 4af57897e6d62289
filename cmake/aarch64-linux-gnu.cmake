# Cross-builds the station's programs for a Raspberry Pi with a 64-bit OS (arm64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triple aarch64-linux-gnu)
set(qemu_cpu aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
