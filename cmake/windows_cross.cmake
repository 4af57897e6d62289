# What the Windows cross builds share: Debian's MinGW-w64 for `mingw_triple` with the thread
# model `mingw_threads` (posix unless the toolchain file says win32), linked statically so that
# each .exe runs alone on a station's PC, and under Wine here through `wine_loader`. A
# toolchain file may hold the headers at an older Windows (`windows_version`, as
# _WIN32_WINNT) and set the subsystem version that Windows' loader checks
# (`windows_subsystem_version`). Included by the toolchain files of each Windows architecture.
set(CMAKE_SYSTEM_NAME Windows)

if(NOT mingw_threads)
  set(mingw_threads posix)
endif()
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-${mingw_threads})
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-${mingw_threads})
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
if(windows_version)
  set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=${windows_version} -DWINVER=${windows_version}")
  set(CMAKE_C_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT}")
endif()
if(windows_subsystem_version)
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--subsystem,console:${windows_subsystem_version}")
endif()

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
