# What the cross builds for a Raspberry Pi share: Debian's cross compiler for `cross_triple`
# (crossbuild-essential-arm64 or -armhf), its own libraries in /usr/TRIPLE, and qemu-user to
# run the target's test executables here. Included by the toolchain files named after the triple.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest starts the test executables through the emulator, and testkit the programs under it.
# It finds the target's loader and libraries where Debian's multiarch packages put them
# (libc6:ARCH, libstdc++6:ARCH): given the cross toolchain's own directory instead (-L), a
# forked emulated process crashes or hangs. `qemu_options` (-cpu arm1176) names the core.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu_cpu} ${qemu_options})
# Listed when ctest runs, not while building: the build itself needs no emulator.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
