# The release's time from a changelog date, against what GNU date makes of the
# same dates: a leap day, a one-digit day, zones ahead of and behind UTC.
# Run as: cmake -DPROJECT_SOURCE_DIR=<source> -P changelog_date_test.cmake
include("${PROJECT_SOURCE_DIR}/cmake/SourceDateEpoch.cmake")

set(cases
    "Tue, 15 Dec 2026 06:00:00 +0000=1797314400"
    "Thu, 01 Jan 1970 00:00:00 +0000=0"
    "Sat, 29 Feb 2020 23:59:59 +0000=1583020799"
    "Sun, 1 Mar 2020 00:00:00 +0000=1583020800"
    "Wed, 1 Mar 2023 01:02:03 +0530=1677612723"
    "Mon, 03 Jan 2022 09:08:07 -0800=1641229687"
    "Fri, 31 Dec 2100 23:59:09 +0000=4133980749")
set(failed 0)
foreach(case IN LISTS cases)
  string(REGEX MATCH "^(.*)=([0-9]+)$" _ "${case}")
  set(date "${CMAKE_MATCH_1}")
  set(expected "${CMAKE_MATCH_2}")
  _quindle_changelog_epoch("${date}" epoch)
  if(NOT epoch STREQUAL expected)
    message("FAILED: \"${date}\" gave ${epoch}, not ${expected}")
    math(EXPR failed "${failed} + 1")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed} dates read wrong")
endif()
