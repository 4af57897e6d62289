# What the Windows cross builds share: Debian's MinGW-w64 for `mingw_triple` (POSIX threads),
# linked statically so that each .exe runs alone on a station's PC, and under Wine here through
# `wine_loader`. Included by the toolchain files of each Windows architecture.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)
# The event log's message table: windmc, of MinGW-w64's binutils, beside windres.
set(CMAKE_MC_COMPILER ${mingw_triple}-windmc)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The test executables run under Wine: gtest_discover_tests lists them and ctest starts them
# through it. Through the architecture's own loader where Debian has it: once 32-bit Wine is
# installed beside the 64-bit one, the `wine` command goes through the 32-bit loader first.
if(EXISTS ${wine_loader})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_loader})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
# Listed when ctest runs, not while building: the build itself needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
