# A station's own daily shift key for the package's build, from DAILY_SHIFT_KEY in the
# environment ("CONSTANT LOWEST HIGHEST"): read here, it stands on no command line.
separate_arguments(key UNIX_COMMAND "$ENV{DAILY_SHIFT_KEY}")
list(LENGTH key count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "DAILY_SHIFT_KEY holds ${count} words: it must hold three numbers, "
                      "the date constant, the lowest code and the highest code.")
endif()
list(GET key 0 constant)
list(GET key 1 lowest)
list(GET key 2 highest)
set(DAILY_SHIFT_DATE_CONSTANT ${constant} CACHE STRING "")
set(DAILY_SHIFT_LOWEST_CODE ${lowest} CACHE STRING "")
set(DAILY_SHIFT_HIGHEST_CODE ${highest} CACHE STRING "")
