# The one time that goes into what ships (file times in the .deb and the zips,
# the time stamp in quindle.exe): SOURCE_DATE_EPOCH as set when the build is
# configured, or else the date of the changelog's newest entry, so that the
# same source gives the same bytes whoever builds it, wherever and whenever.
#
# Sets QUINDLE_SOURCE_DATE_EPOCH, and SOURCE_DATE_EPOCH in this configure
# run's environment (string(TIMESTAMP) and the raylib build honour it).

set(_changelog "${PROJECT_SOURCE_DIR}/packaging/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_changelog}")

# Seconds since 1970 of a Debian changelog trailer's date,
# "Tue, 15 Dec 2026 06:00:00 +0000".
function(_quindle_changelog_epoch date out)
  string(CONCAT _date_re "^[A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) "
                        "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
  if(NOT date MATCHES "${_date_re}")
    message(FATAL_ERROR "packaging/changelog: \"${date}\" is not a changelog date "
                        "such as \"Tue, 15 Dec 2026 06:00:00 +0000\"")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(month_name ${CMAKE_MATCH_2})
  set(year ${CMAKE_MATCH_3})
  set(hour ${CMAKE_MATCH_4})
  set(minute ${CMAKE_MATCH_5})
  set(second ${CMAKE_MATCH_6})
  set(sign ${CMAKE_MATCH_7})
  set(offset_hours ${CMAKE_MATCH_8})
  set(offset_minutes ${CMAKE_MATCH_9})
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months "${month_name}" month)
  if(month LESS 0)
    message(FATAL_ERROR "packaging/changelog: no month \"${month_name}\" in \"${date}\"")
  endif()
  math(EXPR month "${month} + 1")
  # Days since 1970-01-01 of a date in the proleptic Gregorian calendar, with
  # the year counted from March so that the leap day comes last.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  if(month GREATER 2)
    math(EXPR march_month "${month} - 3")
  else()
    math(EXPR march_month "${month} + 9")
  endif()
  math(EXPR day_of_year "(153 * ${march_month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  # A zone ahead of UTC (+hhmm) reads a later clock for the same moment.
  math(EXPR offset "${offset_hours} * 3600 + ${offset_minutes} * 60")
  math(EXPR epoch "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second} - (${sign}${offset})")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\", "
                        "not a number of seconds since 1970")
  endif()
  set(QUINDLE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  set(_epoch_from "SOURCE_DATE_EPOCH")
else()
  # A Debian changelog lists its newest entry first; its trailer line holds the date.
  file(STRINGS "${_changelog}" _trailer REGEX "^ -- .*>  .*$" LIMIT_COUNT 1)
  if(NOT _trailer)
    message(FATAL_ERROR "packaging/changelog has no entry with a \" -- name <address>  date\" line")
  endif()
  string(REGEX REPLACE "^ -- .*>  " "" _date "${_trailer}")
  _quindle_changelog_epoch("${_date}" QUINDLE_SOURCE_DATE_EPOCH)
  set(_epoch_from "the changelog's newest entry")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${QUINDLE_SOURCE_DATE_EPOCH}")
string(TIMESTAMP _epoch_time "%Y-%m-%d %H:%M:%S UTC" UTC)
message(STATUS "The time in what ships: ${_epoch_time} (${QUINDLE_SOURCE_DATE_EPOCH}, from ${_epoch_from})")
