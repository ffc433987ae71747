# SPDX-License-Identifier: MIT
# Writes the labels of one drop-down list of the window's design as C++ string
# literals, one entry a line in list order, so that q9layout names codes with
# the very texts the window shows and nobody types them a second time.
#
#   cmake -DUI=Unit1.ui -DWIDGET=ComboBox2 -DOUTPUT=table.inc -P ObjectLabelTable.cmake

foreach(var UI WIDGET OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ObjectLabelTable.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${UI}" design)
# A ';' would split CMake's lists, and the design's escapes end in one: hide
# it behind a byte that a design never holds until the texts are out.
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" design "${design}")

# The list's own element: a combo box holds no widgets, so the first closing
# tag after its opening one ends it.
string(FIND "${design}" "<widget class=\"QComboBox\" name=\"${WIDGET}\">" start)
if(start LESS 0)
  message(FATAL_ERROR "${UI} has no QComboBox named ${WIDGET}")
endif()
string(SUBSTRING "${design}" ${start} -1 design)
string(FIND "${design}" "</widget>" end)
string(SUBSTRING "${design}" 0 ${end} design)

# Each entry is an <item> whose text property holds one <string>; the design
# escapes every '<' in a text, so a text never holds one. An empty text may be
# written <string/>.
string(REGEX REPLACE "<string([^>]*)/>" "<string\\1></string>" design "${design}")
string(REGEX MATCHALL "<item>[ \t\r\n]*<property name=\"text\">[ \t\r\n]*<string[^>]*>[^<]*</string>"
       items "${design}")
list(LENGTH items count)
if(count EQUAL 0)
  message(FATAL_ERROR "${WIDGET} in ${UI} has no entries")
endif()
# An entry in another form would shift every label after it to the wrong code.
string(REGEX MATCHALL "<item[ \t\r\n/>]" all_items "${design}")
list(LENGTH all_items all_count)
if(NOT all_count EQUAL count)
  message(FATAL_ERROR "${WIDGET} in ${UI}: ${all_count} entries, ${count} of them with a text")
endif()

set(table "// Made by ObjectLabelTable.cmake from ${WIDGET} in ${UI}; do not edit.\n")
foreach(item IN LISTS items)
  string(REGEX REPLACE ".*<string[^>]*>([^<]*)</string>$" "\\1" text "${item}")
  string(REPLACE "${semicolon}" ";" text "${text}")
  # XML's own escapes, and nothing else: a character reference would need
  # translating to UTF-8, which no label needs yet, so it stops the build.
  string(REGEX REPLACE "&(lt|gt|quot|apos|amp);" "" plain "${text}")
  if(plain MATCHES "&")
    message(FATAL_ERROR "${WIDGET} in ${UI}: an escape other than XML's own in '${text}'")
  endif()
  string(REPLACE "&lt;" "<" text "${text}")
  string(REPLACE "&gt;" ">" text "${text}")
  string(REPLACE "&quot;" "\"" text "${text}")
  string(REPLACE "&apos;" "'" text "${text}")
  # Last, so that "&amp;lt;" stays "&lt;".
  string(REPLACE "&amp;" "&" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(APPEND table "\"${text}\",\n")
endforeach()

# Replaced only when it changes, so that a touched design that keeps its
# labels recompiles nothing.
file(WRITE "${OUTPUT}.new" "${table}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
