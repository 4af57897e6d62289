# Warnings for every target of the project, and the sanitizer build.
add_compile_options(-Wall -Wextra -Wpedantic)
# Places in the run-time error report are relative to the source tree.
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
if(SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
