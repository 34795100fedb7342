# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the page's keys module (page/wanted_keys.js) from the program's own
# list, pc::WantedKeys in src/platform/console.h, so that the keys the page
# offers to tap are read with the program's bits. Run with cmake -P:
#   HEADER: console.h; OUTPUT: the module to write.
# Each member is NAME = VALUE, where VALUE is a number, 1u << N, or members
# named before it joined with |.
file(READ "${HEADER}" header)
if(NOT header MATCHES "enum WantedKeys[^{]*{([^}]*)}")
  message(FATAL_ERROR "${HEADER} has no enum WantedKeys")
endif()
string(REGEX REPLACE "//[^\n]*" "" members "${CMAKE_MATCH_1}")
string(REGEX REPLACE "[ \t\n]+" " " members "${members}")
string(REPLACE "," ";" members "${members}")
set(entries "")
set(count 0)
foreach(member IN LISTS members)
  string(STRIP "${member}" member)
  if(member STREQUAL "")
    continue()
  endif()
  if(NOT member MATCHES "^WANT_([A-Z0-9_]+) *= *(.+)$")
    message(FATAL_ERROR "${HEADER}: a WantedKeys member the page cannot read: ${member}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(expression "${CMAKE_MATCH_2}")
  # Earlier members by their values; 1u is 1.
  string(REGEX MATCHALL "WANT_[A-Z0-9_]+" used "${expression}")
  foreach(other IN LISTS used)
    if(NOT DEFINED value_${other})
      message(FATAL_ERROR "${HEADER}: WANT_${name} uses ${other} before it is named")
    endif()
    string(REGEX REPLACE "${other}([^A-Z0-9_]|$)" "${value_${other}}\\1" expression "${expression}")
  endforeach()
  string(REGEX REPLACE "([0-9])[uU]" "\\1" expression "${expression}")
  math(EXPR value "${expression}" OUTPUT_FORMAT HEXADECIMAL)
  set(value_WANT_${name} "${value}")
  string(APPEND entries "  ${name}: ${value},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${HEADER}: WantedKeys has no members")
endif()
file(WRITE "${OUTPUT}.new"
"// Written by the build from pc::WantedKeys (src/platform/console.h): what
// the program's reads take, one bit or group of bits each (bit d is the
// digit d). Edit that list, never this file.
export const WANT = Object.freeze({
${entries}});
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
