# Cross-builds the station's programs for every Raspberry Pi with a 32-bit OS, the Pi 1, Zero
# and Zero W (ARMv6) included: Debian's armel compiler (ARMv5TE, which every Pi runs) linked
# statically, since Debian's and Raspberry Pi OS's armhf libraries are ARMv7 Thumb-2 code
# that an ARMv6 core cannot run. The armhf package carries these programs. The tests run
# under qemu-user on the Pi 1's core, the ARM1176.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(cross_triple arm-linux-gnueabi)
set(qemu_cpu arm)
set(qemu_options -cpu arm1176)
# Static (compile_options.cmake links with -static, whatever linker flags the packaging gives)
# unless -DSTATION_STATIC_PROGRAMS=OFF, for the tests' build, since a preloaded clock
# reaches no static program: that build links the cross compiler's own shared libraries
# (libc6-armel-cross and the rest, in /usr/arm-linux-gnueabi/lib), loader and search path
# written into each program, as Debian's armel libraries (libc6:armel) can lag the host's
# version, which multiarch then refuses.
if(NOT DEFINED STATION_STATIC_PROGRAMS)
  set(STATION_STATIC_PROGRAMS ON)
endif()
if(NOT STATION_STATIC_PROGRAMS)
  set(cross_libraries /usr/arm-linux-gnueabi/lib)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--dynamic-linker=${cross_libraries}/ld-linux.so.3 -Wl,-rpath,${cross_libraries} -Wl,--disable-new-dtags")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
