# Checks that configuring refuses a daily shift key that breaks the shift's rules and takes
# every key that keeps them. Run with: cmake -P daily_shift_key_test.cmake

# constant lowest highest expected: "public" (taken, with the warning that the key is the
# public one), "ok" (taken, no warning), the values handed to the compiler, or a word of the
# refusal
set(cases
  "1800 65 90 public"        # the defaults
  "1840 65 90 ok"            # the largest constant that keeps "Z" below the offset in 1980
  "1841 65 90 offset"        # 1980-12-31, a Saturday: offset 90, not above "Z"
  "1675 32 255 ok"           # the widest printable range
  "1676 32 255 offset"
  "0 48 57 ok"
  "2097 65 90 offset"        # constant at the year: the offset wraps only for some dates
  "2098 65 90 ok"            # above every year: the offset wraps round, always large
  "65535 65 90 ok"
  "65536 65 90 width"
  "1800 65 256 width"
  "1800 300 310 width"
  "1800 999999999999999999999 90 width"
  "1800 66 65 below"
  "1800 70 70 ok"            # a range of one code
  "1800 31 90 printable"
  "-1 65 90 whole"
  "18x0 65 90 whole"
  # leading zeros: accepted, handed to the compiler without them (a C++ literal would be
  # octal), and still the public key
  "0001800 065 090 DAILY_SHIFT_DATE_CONSTANT=1800,DAILY_SHIFT_LOWEST_CODE=65,DAILY_SHIFT_HIGHEST_CODE=90,DAILY_SHIFT_PUBLIC_KEY=1"
  "1801 65 90 DAILY_SHIFT_PUBLIC_KEY=0"
  "1800 66 90 DAILY_SHIFT_PUBLIC_KEY=0"
  "1800 65 89 DAILY_SHIFT_PUBLIC_KEY=0"
)

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE " " ";" fields "${case}")
  list(GET fields 0 constant)
  list(GET fields 1 lowest)
  list(GET fields 2 highest)
  list(GET fields 3 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DDAILY_SHIFT_DATE_CONSTANT=${constant}
            -DDAILY_SHIFT_LOWEST_CODE=${lowest} -DDAILY_SHIFT_HIGHEST_CODE=${highest}
            -P ${CMAKE_CURRENT_LIST_DIR}/daily_shift_key.cmake
    RESULT_VARIABLE status ERROR_VARIABLE message)
  string(REGEX REPLACE "[ \n]+" " " message "${message}")
  string(REPLACE ";" "," message "${message}")
  # A refusal names its reason; an accepted key with "=" shows the values compiled in.
  set(accepted FALSE)
  if(expected MATCHES "^(ok|public)$" OR expected MATCHES "=")
    set(accepted TRUE)
  endif()
  # The warning says the key is public and how a station sets its own: only for that key.
  string(FIND "${message}" "public default key" warned)
  string(FIND "${message}" "-DDAILY_SHIFT_DATE_CONSTANT=" told_how)
  set(want_warning FALSE)
  if(expected STREQUAL "public" OR expected MATCHES "PUBLIC_KEY=1")
    set(want_warning TRUE)
  endif()
  set(good FALSE)
  if(status EQUAL 0 AND accepted)
      if(want_warning AND warned GREATER -1 AND told_how GREATER -1)
      set(good TRUE)
    elseif(NOT want_warning AND warned EQUAL -1)
      set(good TRUE)
    endif()
    if(expected MATCHES "=")
      string(FIND "${message}" "${expected}" at)
      if(at EQUAL -1)
        set(good FALSE)
      endif()
    endif()
  elseif(NOT status EQUAL 0 AND NOT accepted)
    string(FIND "${message}" "${expected}" at)
    if(at GREATER -1)
      set(good TRUE)
    endif()
  endif()
  if(NOT good)
    message("FAIL: key ${constant} ${lowest} ${highest}, expected ${expected}: status ${status}: ${message}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} daily shift key case(s) failed")
endif()
