# Cross-builds the station's programs for 32-bit Windows (x86), the Windows that still runs a
# station's DOS programs beside them: Windows XP SP3 and later. MinGW-w64's win32 thread model
# (the POSIX one links winpthreads, which needs Vista's GetTickCount64), the headers held at
# XP's level so that they refuse what XP lacks, and the subsystem version XP's loader takes.
# The programs alone: the tests' own threads need the POSIX model, in the tests' build
# (i686-w64-mingw32-tests.cmake, which sets `mingw_threads` before it reads this file).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(mingw_triple i686-w64-mingw32)
if(NOT mingw_threads)
  set(mingw_threads win32)
  set(BUILD_TESTING OFF CACHE BOOL "The tests need std::thread, which the win32 thread model lacks")
endif()
set(wine_loader /usr/lib/wine/wine)
set(windows_version 0x0501)
set(windows_subsystem_version 5.01)
include(${CMAKE_CURRENT_LIST_DIR}/windows_cross.cmake)
