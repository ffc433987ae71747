# SPDX-License-Identifier: MIT
# Turns CHANGELOG.md into the releases of the AppStream metainfo, so that the
# versions are written once. (The Debian package's own changelog is
# debian/changelog; CHANGELOG.md is installed as the upstream one.)
#
#   cmake -DCHANGELOG=CHANGELOG.md -DVERSION=1.1.0 -DAPPSTREAM_ID=id
#         -DMETAINFO_IN=x.metainfo.xml.in -DMETAINFO=x.metainfo.xml -P Changelog.cmake
#
# CHANGELOG.md: each version a line "## VERSION (YYYY-MM-DD)", newest first,
# then items, each starting with "- " and going on in lines indented by two
# spaces. Backquotes are dropped. The metainfo's @Q9_RELEASES@ and
# @Q9_APPSTREAM_ID@ are replaced.

cmake_minimum_required(VERSION 3.25)

foreach(var CHANGELOG VERSION APPSTREAM_ID METAINFO_IN METAINFO)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Changelog.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${CHANGELOG}" text)
# ';' and brackets would split or bind CMake's lists: hidden behind bytes
# that a text never holds until the items are out.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open_bracket}" text "${text}")
string(REPLACE "]" "${close_bracket}" text "${text}")
string(REPLACE "`" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

function(q9_unhide out value)
  string(REPLACE "${semicolon}" ";" value "${value}")
  string(REPLACE "${open_bracket}" "[" value "${value}")
  string(REPLACE "${close_bracket}" "]" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The versions in order, and for version N its date (q9_date_N) and items
# (q9_items_N, one element each).
set(versions)
set(version)
set(item)
set(line_number 0)
foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  if(line MATCHES "^## ")
    if(NOT line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      message(FATAL_ERROR "${CHANGELOG}:${line_number}: a version heading is '## VERSION (YYYY-MM-DD)'")
    endif()
    if(item)
      list(APPEND q9_items_${version} "${item}")
    endif()
    set(item)
    set(version ${CMAKE_MATCH_1})
    if(version IN_LIST versions)
      message(FATAL_ERROR "${CHANGELOG}:${line_number}: version ${version} a second time")
    endif()
    list(APPEND versions ${version})
    set(q9_date_${version} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  elseif(version AND line MATCHES "^- (.+)$")
    if(item)
      list(APPEND q9_items_${version} "${item}")
    endif()
    set(item "${CMAKE_MATCH_1}")
  elseif(item AND line MATCHES "^  ([^ ].*)$")
    string(APPEND item " ${CMAKE_MATCH_1}")
  elseif(version AND NOT line STREQUAL "")
    message(FATAL_ERROR "${CHANGELOG}:${line_number}: under a version, only items '- ...' and their lines indented by two spaces")
  elseif(line STREQUAL "")
    if(item)
      list(APPEND q9_items_${version} "${item}")
    endif()
    set(item)
  endif()
endforeach()
if(item)
  list(APPEND q9_items_${version} "${item}")
endif()

if(NOT versions)
  message(FATAL_ERROR "${CHANGELOG} names no version")
endif()
list(GET versions 0 newest)
if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest version is ${newest}, the project's is ${VERSION}")
endif()

function(q9_xml out value)
  string(REPLACE "&" "&amp;" value "${value}")
  string(REPLACE "<" "&lt;" value "${value}")
  string(REPLACE ">" "&gt;" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(releases)
foreach(version IN LISTS versions)
  list(GET q9_date_${version} 0 year)
  list(GET q9_date_${version} 1 month)
  list(GET q9_date_${version} 2 day)
  if(NOT q9_items_${version})
    message(FATAL_ERROR "${CHANGELOG}: version ${version} has no items")
  endif()
  math(EXPR month_number "${month}")
  math(EXPR day_number "${day}")
  if(month_number LESS 1 OR month_number GREATER 12 OR day_number LESS 1 OR day_number GREATER 31)
    message(FATAL_ERROR "${CHANGELOG}: version ${version} has no valid date")
  endif()

  string(APPEND releases "    <release version=\"${version}\" date=\"${year}-${month}-${day}\">\n"
                         "      <description>\n        <ul>\n")
  foreach(item IN LISTS q9_items_${version})
    q9_unhide(item "${item}")
    q9_xml(escaped "${item}")
    string(APPEND releases "          <li>${escaped}</li>\n")
  endforeach()
  string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
endforeach()
# The releases element's own indentation comes from the template.
string(REGEX REPLACE "\n$" "" releases "${releases}")
string(REGEX REPLACE "^    " "" releases "${releases}")

file(READ "${METAINFO_IN}" metainfo)
string(FIND "${metainfo}" "@Q9_RELEASES@" at)
if(at LESS 0)
  message(FATAL_ERROR "${METAINFO_IN} has no @Q9_RELEASES@")
endif()
string(REPLACE "@Q9_RELEASES@" "${releases}" metainfo "${metainfo}")
string(REPLACE "@Q9_APPSTREAM_ID@" "${APPSTREAM_ID}" metainfo "${metainfo}")

file(WRITE "${METAINFO}" "${metainfo}")
