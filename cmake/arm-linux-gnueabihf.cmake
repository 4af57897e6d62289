# Cross-builds the station's programs for a Raspberry Pi with a 32-bit OS (armhf: ARMv7 with
# hardware floating point, as Debian and Raspberry Pi OS build it).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(cross_triple arm-linux-gnueabihf)
set(qemu_cpu arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
