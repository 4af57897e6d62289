# The tests' build of 32-bit Windows: the shipped programs' XP headers and subsystem, but
# MinGW-w64's POSIX thread model, whose std::thread the tests use. Its programs need Vista
# (winpthreads imports GetTickCount64): the archive takes those of i686-w64-mingw32.cmake.
set(mingw_threads posix)
include(${CMAKE_CURRENT_LIST_DIR}/i686-w64-mingw32.cmake)
