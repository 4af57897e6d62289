# The libFuzzer build: clang's coverage and both sanitizers on every library the harnesses link,
# so that the fuzzer sees into the parsers and a fault stops it at the faulty byte.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "FUZZ=ON needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
if(SANITIZE)
  message(FATAL_ERROR "FUZZ=ON brings its own sanitizers: leave SANITIZE off")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
