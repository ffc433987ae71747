# SPDX-License-Identifier: MIT
# The settings that every library and program of the project shares, made in
# one place.
#
# Every folder's library is q9_FOLDER, and the targets that link it name it
# q9::FOLDER, so that a misspelt name fails at configure time instead of
# linking a system library of that name. Their include root is the source
# tree, and its mirror in the build tree for the files made there, so that an
# include names the folder a header lives in: #include "layout/LayoutFile.h".

# q9_add_library(NAME [PLAIN] SOURCES ...)
# The static library q9_NAME, with its ALIAS q9::NAME and the include root.
# PLAIN: it has no Qt meta-objects, designs or resources, so none of Qt's
# code generators run for it (plain C++, or Qt used only as a library).
function(q9_add_library name)
  cmake_parse_arguments(L "PLAIN" "" "SOURCES" ${ARGN})
  if(L_PLAIN)
    add_library(q9_${name} STATIC ${L_SOURCES})
  else()
    qt_add_library(q9_${name} STATIC ${L_SOURCES})
  endif()
  add_library(q9::${name} ALIAS q9_${name})
  target_include_directories(q9_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  if(L_PLAIN)
    q9_plain(q9_${name})
  endif()
endfunction()

# q9_add_program(NAME [PLAIN] [PICTURES] [INSTALL DESTINATION] SOURCES ...)
# The program NAME, with the include root. PLAIN as for q9_add_library.
# PICTURES: it loads the tile pictures from its own folder, so the build
# puts them there first. INSTALL: installed into DESTINATION as part of the
# package; it finds the system's Qt without a run path.
function(q9_add_program name)
  cmake_parse_arguments(P "PLAIN;PICTURES" "INSTALL" "SOURCES" ${ARGN})
  if(P_PLAIN)
    add_executable(${name} ${P_SOURCES})
    q9_plain(${name})
  else()
    qt_add_executable(${name} ${P_SOURCES})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  if(P_PICTURES)
    add_dependencies(${name} q9pictures)
  endif()
  if(P_INSTALL)
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "")
    install(TARGETS ${name} RUNTIME DESTINATION ${P_INSTALL} COMPONENT q9editor)
  endif()
endfunction()

# q9_plain(TARGET): none of Qt's code generators for a target without Qt's
# meta-objects, designs or resources, such as the plain C helpers of the
# tests.
function(q9_plain target)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()
