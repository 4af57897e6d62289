# Warnings for every target of the project, and the sanitizer build.
add_compile_options(-Wall -Wextra -Wpedantic)
# A dropped layer status is an error on every host and in every build, not only a warning.
add_compile_options(-Werror=unused-result)
# The test command turns this on, so that no new warning lands. It holds for every target
# made after this point; code that is not the project's own is exempted where it is added.
option(WARNINGS_AS_ERRORS "Stop the build at any compiler warning in the project's code" OFF)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${WARNINGS_AS_ERRORS})
# Places in the run-time error report are relative to the source tree.
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
if(SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
