# A document's table of a program's options lists exactly the options its
# --help lists: the first markdown table at or after the first line that
# holds MARKER, its first column's `-name`s.
# cmake -DPROGRAM=... -DDOC=....md -DMARKER=text -P options_doc_check.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()
string(REGEX REPLACE ".*\nOptions:\n" "" rows "${help}")
string(REGEX REPLACE "\n\n.*" "" rows "${rows}")
string(REGEX MATCHALL "(^|\n)  -[-a-z]+" in_help "${rows}")
list(TRANSFORM in_help REPLACE "^\n?  " "")

# Lines as a list: a semicolon would split one, a bracket join several.
file(READ ${DOC} text)
string(REPLACE ";" "," text "${text}")
string(REPLACE "[" "(" text "${text}")
string(REPLACE "]" ")" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(in_doc)
set(state before)  # before the marker, then looking for the table, then in it
foreach(line IN LISTS lines)
  if(state STREQUAL "before")
    string(FIND "${line}" "${MARKER}" at)
    if(at GREATER_EQUAL 0)
      set(state looking)
    endif()
  endif()
  if(state STREQUAL "looking" AND line MATCHES "^\\|")
    set(state table)
  endif()
  if(state STREQUAL "table")
    if(NOT line MATCHES "^\\|([^|]*)\\|")
      break()
    endif()
    string(REGEX MATCHALL "`-[-a-z]+" named "${CMAKE_MATCH_1}")
    list(TRANSFORM named REPLACE "^`" "")
    list(APPEND in_doc ${named})
  endif()
endforeach()
if(NOT in_doc)
  message(FATAL_ERROR "${DOC}: no table of options after '${MARKER}'")
endif()

set(missing ${in_help})
list(REMOVE_ITEM missing ${in_doc})
set(extra ${in_doc})
list(REMOVE_ITEM extra ${in_help})
if(missing OR extra)
  message(FATAL_ERROR "${DOC}: the options table after '${MARKER}' differs from "
                      "${PROGRAM} --help:\n  missing: ${missing}\n  not in --help: ${extra}")
endif()
