# Checks the files that hold the program's version as plain text against
# project(VERSION) in the top-level CMakeLists.txt, the version everything
# else is built from:
#
#   debian/changelog   Debian's tools read the newest entry's version as it
#                      is written: its upstream part must be the program's
#
# (The man pages are written from docs/man/*.in with the version filled in.)
#
#   cmake -DVERSION=<project version> -DSOURCE_DIR=<source tree> -P check_version_literals.cmake
#
# Fails with one line per file that disagrees, saying what to change.
foreach(var VERSION SOURCE_DIR)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_version_literals: ${var} is not set")
  endif()
endforeach()

set(problems "")

set(changelog ${SOURCE_DIR}/debian/changelog)
if(EXISTS ${changelog})
  file(STRINGS ${changelog} first_line LIMIT_COUNT 1)
  if(first_line MATCHES "^[^ ]+ \\(([^)]+)\\)")
    set(debian_version ${CMAKE_MATCH_1})
    # [epoch:]upstream[-revision]
    string(REGEX REPLACE "^[0-9]+:" "" upstream "${debian_version}")
    string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
    if(NOT upstream STREQUAL VERSION)
      list(APPEND problems
        "debian/changelog's newest entry is ${debian_version}, not ${VERSION}: add an entry for ${VERSION}-1 (dch -v ${VERSION}-1)")
    endif()
  else()
    list(APPEND problems "debian/changelog: no version in its first line \"${first_line}\"")
  endif()
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "project(VERSION) in CMakeLists.txt is ${VERSION}, but\n  ${text}")
endif()
message(STATUS "debian/changelog names version ${VERSION}")
