# qtr5-icon --check names each committed PNG that is no longer what the SVG
# draws: one fault a case, on a scratch copy of the icons.
# cmake -DTOOL=qtr5-icon -DSVG=... -DICONS=... -DWORK=... -P icon_check.cmake
cmake_minimum_required(VERSION 3.25)

# case: what is done to the copy | what the check must say
set(cases
  "missing|48x48.png is missing"
  "wrong size|32x32.png is 16x16, not 32x32"
  "redrawn|24x24.png is not what"
  "untouched|")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${ICONS}/ DESTINATION ${WORK}/icons)
  if(name STREQUAL "missing")
    file(REMOVE ${WORK}/icons/48x48.png)
  elseif(name STREQUAL "wrong size")
    file(COPY_FILE ${ICONS}/16x16.png ${WORK}/icons/32x32.png)
  elseif(name STREQUAL "redrawn")
    # The lamp in another colour: a small change the check must still see.
    file(READ ${SVG} svg)
    string(REPLACE "#e2312b" "#2b8fe2" svg "${svg}")
    file(WRITE ${WORK}/changed.svg "${svg}")
    execute_process(COMMAND ${TOOL} ${WORK}/changed.svg ${WORK}/icons 24 RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${name}: drawing the changed SVG failed")
    endif()
  endif()
  execute_process(COMMAND ${TOOL} --check ${SVG} ${WORK}/icons 16 24 32 48
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${name}: the check failed on a true copy: ${err}")
    endif()
  elseif(status EQUAL 0 OR NOT err MATCHES "${expected}")
    message(FATAL_ERROR "${name}: expected status 1 and '${expected}', got ${status}: ${err}")
  endif()
endforeach()
