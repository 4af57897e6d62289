# The daily shift's key: the values that reltak and update must share for their answers to
# match. A station sets its own with -DDAILY_SHIFT_DATE_CONSTANT=... and so on; configuring
# stops with a message when the values break the shift's rules.
#
# Also runs as a script (cmake -DDAILY_SHIFT_...=... -P daily_shift_key.cmake), which only
# checks the values given: the check's own test does that.

# Years the DOS clock can hold.
set(DAILY_SHIFT_FIRST_YEAR 1980)
set(DAILY_SHIFT_LAST_YEAR 2099)
# The day's offset subtracts month + day of the week + day of the month from the year:
# at least 1 + 0 + 1, at most 12 + 6 + 31.
set(DAILY_SHIFT_LEAST_DATE_PART 2)
set(DAILY_SHIFT_GREATEST_DATE_PART 49)

# The default key, known to all: date constant, lowest code, highest code. Its range is the
# upper-case letters "A" to "Z": read off any screen and typed back on any keyboard (AZERTY
# included) without Shift tricks, and with no digit, space or sign among them to be taken for
# another character. A 1800 constant keeps the offset above "Z" for every date the clock can
# hold.
set(DAILY_SHIFT_PUBLIC_KEY 1800 65 90)

function(daily_shift_key_check constant lowest highest)
  foreach(pair "DAILY_SHIFT_DATE_CONSTANT;${constant};65535"
               "DAILY_SHIFT_LOWEST_CODE;${lowest};255"
               "DAILY_SHIFT_HIGHEST_CODE;${highest};255")
    list(GET pair 0 name)
    list(GET pair 1 value)
    list(GET pair 2 limit)
    if(NOT value MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${name} is \"${value}\": it must be a whole number from 0 to ${limit}.")
    endif()
    # Leading zeros aside, a number too long for math() is out of range anyway.
    string(REGEX REPLACE "^0+([0-9])" "\\1" digits "${value}")
    string(LENGTH "${digits}" length)
    if(length GREATER 5 OR value GREATER limit)
      message(FATAL_ERROR "${name} is ${value}: it must fit its width, 0 to ${limit}.")
    endif()
  endforeach()
  if(highest LESS lowest)
    message(FATAL_ERROR
      "DAILY_SHIFT_HIGHEST_CODE (${highest}) is below DAILY_SHIFT_LOWEST_CODE (${lowest}).")
  endif()
  # The shifted line is written as a text line and shown on a screen: no control codes.
  if(lowest LESS 32)
    message(FATAL_ERROR
      "DAILY_SHIFT_LOWEST_CODE is ${lowest}: the shift range must hold printable codes, 32 and up.")
  endif()
  # The offset is year - constant - (month + day of week + day), in unsigned 16-bit
  # arithmetic, so a constant above the year wraps round to a large offset. Every value of
  # year - (month + day of week + day) over the clock's years must give an offset above the
  # highest code, or a sum could fall below the range and be stored unshifted.
  math(EXPR first "${DAILY_SHIFT_FIRST_YEAR} - ${DAILY_SHIFT_GREATEST_DATE_PART}")
  math(EXPR last "${DAILY_SHIFT_LAST_YEAR} - ${DAILY_SHIFT_LEAST_DATE_PART}")
  math(EXPR largest_below "${first} - ${highest} - 1")
  math(EXPR smallest_above "${last} + 1")
  foreach(value RANGE ${first} ${last})
    math(EXPR offset "(${value} - ${constant}) & 0xFFFF")
    if(NOT offset GREATER highest)
      message(FATAL_ERROR
        "DAILY_SHIFT_DATE_CONSTANT ${constant} breaks the daily shift: on a date whose year minus "
        "month, day of the week and day of the month is ${value}, the day's offset is "
        "${offset}, not above DAILY_SHIFT_HIGHEST_CODE ${highest}. Every date from "
        "${DAILY_SHIFT_FIRST_YEAR} to ${DAILY_SHIFT_LAST_YEAR} needs an offset above it: take a "
        "constant of at most ${largest_below} (or, by the wrap, of ${smallest_above} or more).")
    endif()
  endforeach()
  # Plain decimal for the compiler: a leading zero would make a C++ literal octal.
  math(EXPR constant "${constant}")
  math(EXPR lowest "${lowest}")
  math(EXPR highest "${highest}")
  # Anyone can work out the answers of a build with the public key: said at every configure.
  # A station's own values are never shown.
  if("${constant};${lowest};${highest}" STREQUAL "${DAILY_SHIFT_PUBLIC_KEY}")
    set(is_public 1)
    message(WARNING
      "The daily shift is built with the public default key (date constant ${constant}, codes "
      "${lowest} to ${highest}): anyone can work out reltak's answers and update's password. A "
      "station sets values of its own, the same for its reltak and its update, and keeps them, "
      "and every package or archive built with them, on the station:\n"
      "  cmake -DDAILY_SHIFT_DATE_CONSTANT=... -DDAILY_SHIFT_LOWEST_CODE=... "
      "-DDAILY_SHIFT_HIGHEST_CODE=...")
  else()
    set(is_public 0)
  endif()
  set(DAILY_SHIFT_KEY_DEFINITIONS
    DAILY_SHIFT_DATE_CONSTANT=${constant}
    DAILY_SHIFT_LOWEST_CODE=${lowest}
    DAILY_SHIFT_HIGHEST_CODE=${highest}
    DAILY_SHIFT_PUBLIC_KEY=${is_public}
    PARENT_SCOPE)
  # The key's kind alone, which every program's --version tells.
  set(DAILY_SHIFT_KEY_KIND_DEFINITION DAILY_SHIFT_PUBLIC_KEY=${is_public} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  daily_shift_key_check("${DAILY_SHIFT_DATE_CONSTANT}" "${DAILY_SHIFT_LOWEST_CODE}"
                        "${DAILY_SHIFT_HIGHEST_CODE}")
  message("${DAILY_SHIFT_KEY_DEFINITIONS}")
  return()
endif()

# A build that sets no key of its own gets the public one.
list(GET DAILY_SHIFT_PUBLIC_KEY 0 public_constant)
list(GET DAILY_SHIFT_PUBLIC_KEY 1 public_lowest)
list(GET DAILY_SHIFT_PUBLIC_KEY 2 public_highest)
set(DAILY_SHIFT_DATE_CONSTANT ${public_constant} CACHE STRING
  "The daily shift's date constant, subtracted from the year (0 to 65535)")
set(DAILY_SHIFT_LOWEST_CODE ${public_lowest} CACHE STRING
  "The lowest character code of the daily shift's range (0 to 255; 65 is \"A\")")
set(DAILY_SHIFT_HIGHEST_CODE ${public_highest} CACHE STRING
  "The highest character code of the daily shift's range (0 to 255; 90 is \"Z\")")

# Sets DAILY_SHIFT_KEY_DEFINITIONS, which the daily shift library alone is compiled with, and
# DAILY_SHIFT_KEY_KIND_DEFINITION.
daily_shift_key_check("${DAILY_SHIFT_DATE_CONSTANT}" "${DAILY_SHIFT_LOWEST_CODE}"
                      "${DAILY_SHIFT_HIGHEST_CODE}")
