# Warnings for every target of the project, and the sanitizer build.
add_compile_options(-Wall -Wextra -Wpedantic)
# A dropped layer status is an error on every host and in every build, not only a warning.
add_compile_options(-Werror=unused-result)
# The test command turns this on, so that no new warning lands. It holds for every target
# made after this point; code that is not the project's own is exempted where it is added.
option(WARNINGS_AS_ERRORS "Stop the build at any compiler warning in the project's code" OFF)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${WARNINGS_AS_ERRORS})
# GCC 12 at -O3 (CMake's Release) warns falsely with -Wrestrict on a literal put before a
# temporary string ("\"" + std::string(text)), which it inlines as an insert at the front:
# such strings are built from the left (std::string("\"").append(text)) instead.
# Places in the run-time error report are relative to the source tree.
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
# Set by a toolchain file whose programs are linked statically (arm-linux-gnueabi.cmake).
if(STATION_STATIC_PROGRAMS)
  add_link_options(-static)
elseif(NOT WIN32 AND NOT SANITIZE AND NOT FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The BBS starts distserver once for every message: loading and relocating libstdc++, libm
  # and libgcc_s cost a run as much again as a C program's whole start. Linked into the
  # programs (only what they use), the C++ runtime starts as C does; the C library stays
  # shared, so a preloaded clock still reaches them. The sanitizers' runtime needs the shared one.
  option(STATIC_CXX_RUNTIME "Link the C++ runtime that the programs use into them" ON)
  if(STATIC_CXX_RUNTIME)
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-static-libstdc++;-static-libgcc;LINKER:--gc-sections,-O1,--as-needed>")
  endif()
endif()
if(SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# A 32-bit Linux build (a Pi with armhf) keeps 32-bit file offsets, inode numbers and time_t
# unless asked: reading a directory of a large file system then fails with EOVERFLOW, a file
# past 2 GiB cannot be opened, and the clock wraps in January 2038. glibc 2.34 and later has the
# 64-bit time; an older one ignores _TIME_BITS, which the check below sees. The Windows build
# uses Windows' own 64-bit file and time calls.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT WIN32)
  include(CheckCXXSourceCompiles)
  add_compile_definitions(_FILE_OFFSET_BITS=64)
  set(CMAKE_REQUIRED_DEFINITIONS -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
  check_cxx_source_compiles("#include <ctime>
    static_assert(sizeof(std::time_t) == 8);
    int main() {}" STATION_HAS_64_BIT_TIME)
  unset(CMAKE_REQUIRED_DEFINITIONS)
  if(STATION_HAS_64_BIT_TIME)
    add_compile_definitions(_TIME_BITS=64)
  endif()
endif()

# A test script that runs the built programs itself starts them under a cross build's emulator,
# as testkit does.
function(station_test_runs_programs test)
  if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "TESTKIT_RUNNER=${emulator}")
  endif()
endfunction()

# The tests' own code (a suite, the test kit) is built for a quick build, not a quick run: the
# time of a suite is its programs', and most of a test source's compile time is GoogleTest's
# templates and the kit's, which each source would make again. So a suite's sources are
# compiled as one unit (a name that two of them share goes in the suite's test_support.h), and,
# in an optimizing build, at -Og, which compiles in half -O3's time and, unlike -O0, keeps a
# Debian build's _FORTIFY_SOURCE. The programs and their libraries keep the build's own
# optimization.
function(station_test_code target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
endfunction()
