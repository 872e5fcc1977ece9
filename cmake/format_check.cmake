# Fails naming every C++ file that clang-format would change: the tracked
# files in a clone, else every .cpp and .h under the source tree's folders.
# cmake -DSOURCE=... -DCLANG_FORMAT=clang-format [-DGIT=git] -P format_check.cmake
cmake_minimum_required(VERSION 3.25)

set(files)
if(GIT)
  execute_process(COMMAND ${GIT} ls-files -- "*.cpp" "*.h" WORKING_DIRECTORY ${SOURCE}
    RESULT_VARIABLE status OUTPUT_VARIABLE listed ERROR_QUIET)
  if(status EQUAL 0)
    string(REPLACE "\n" ";" files "${listed}")
  endif()
endif()
if(NOT files)
  file(GLOB_RECURSE files RELATIVE ${SOURCE}
    ${SOURCE}/src/*.cpp ${SOURCE}/src/*.h ${SOURCE}/tests/*.cpp ${SOURCE}/tests/*.h
    ${SOURCE}/tools/*.cpp ${SOURCE}/tools/*.h ${SOURCE}/bench/*.cpp ${SOURCE}/bench/*.h
    ${SOURCE}/fuzz/*.cpp ${SOURCE}/packaging/*.cpp)
endif()
list(FILTER files EXCLUDE REGEX "^$")
if(NOT files)
  message(FATAL_ERROR "no C++ files found under ${SOURCE}")
endif()

execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files} WORKING_DIRECTORY ${SOURCE}
  RESULT_VARIABLE status ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  # One "FILE:LINE:COL: error: ..." per difference: each file named once.
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error:" places "${said}")
  set(differ)
  foreach(place ${places})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:$" "" file "${place}")
    list(APPEND differ ${file})
  endforeach()
  list(REMOVE_DUPLICATES differ)
  if(NOT differ)
    message(FATAL_ERROR "clang-format failed (${status}):\n${said}")
  endif()
  list(LENGTH differ count)
  string(JOIN "\n  " named ${differ})
  message(FATAL_ERROR "${count} files differ from .clang-format (make format fixes them):\n"
                      "  ${named}")
endif()
