# A manual page says what the program's --help says: the same options in
# the same order, and no option named in one text that the other lacks.
# With man, the page renders without a warning.
# cmake -DPROGRAM=... -DPAGE=.../NAME.1 [-DMAN=man] -P man_check.cmake
cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${PAGE}: ${message}")
endfunction()

# Every distinct --name in `text`, sorted.
function(long_options text out)
  string(REGEX MATCHALL "--[a-z][a-z-]*[a-z]" found "${text}")
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
if(NOT status EQUAL 0)
  fail("${PROGRAM} --help failed (${status})")
endif()
file(READ ${PAGE} roff)
if(NOT roff MATCHES "^\\.TH ")
  fail("not a manual page")
endif()

# The option rows: "  --name ..." under "Options:" in --help, the tag line
# after each .TP in the page.
string(REGEX REPLACE ".*\nOptions:\n" "" rows "${help}")
string(REGEX REPLACE "\n\n.*" "" rows "${rows}")
string(REGEX MATCHALL "(^|\n)  -[-a-z]+" help_rows "${rows}")
list(TRANSFORM help_rows REPLACE "^\n?  " "")
string(REPLACE "\\-" "-" dashes "${roff}")
string(REGEX MATCHALL "\n\\.TP\n\\\\fB-[-a-z]+" page_rows "${dashes}")
list(TRANSFORM page_rows REPLACE "^\n\\.TP\n\\\\fB" "")
if(NOT help_rows OR NOT help_rows STREQUAL page_rows)
  string(JOIN " " help_rows ${help_rows})
  string(JOIN " " page_rows ${page_rows})
  fail("the options differ from --help's:\n  --help: ${help_rows}\n  page:   ${page_rows}")
endif()

# The text as a reader sees it: minus signs as dashes, no font changes.
string(REGEX REPLACE "\\\\f[BIR]" "" text "${dashes}")
long_options("${help}" in_help)
long_options("${text}" in_page)
if(NOT in_help STREQUAL in_page)
  set(only_help ${in_help})
  list(REMOVE_ITEM only_help ${in_page})
  set(only_page ${in_page})
  list(REMOVE_ITEM only_page ${in_help})
  fail("options named only in --help: ${only_help}; only in the page: ${only_page}")
endif()
get_filename_component(name ${PAGE} NAME_WE)
if(NOT roff MATCHES "\n\\.SH NAME\n${name} \\\\- [^\n]+\n")
  fail("no NAME line '${name} \\- summary' for whatis")
endif()

if(MAN)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                          ${MAN} --warnings -l ${PAGE}
    RESULT_VARIABLE status OUTPUT_VARIABLE shown ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    fail("man -l says (${status}):\n${warnings}")
  endif()
  if(NOT shown MATCHES "OPTIONS")
    fail("man -l shows no OPTIONS section:\n${shown}")
  endif()
endif()
