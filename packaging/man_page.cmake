# Writes a program's manual page as the program prints it (--man), plain
# and gzipped as Debian installs it (-n: no name or time inside).
# cmake -DPROGRAM=... -DPAGE=.../NAME.1 -DGZIP=gzip -P man_page.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} --man OUTPUT_FILE ${PAGE}.new RESULT_VARIABLE status
  ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  file(REMOVE ${PAGE}.new)
  message(FATAL_ERROR "${PROGRAM} --man failed (${status}): ${said}")
endif()
file(RENAME ${PAGE}.new ${PAGE})
execute_process(COMMAND ${GZIP} -9 -n -c ${PAGE} OUTPUT_FILE ${PAGE}.gz RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${PAGE}.gz)
  message(FATAL_ERROR "${GZIP} ${PAGE} failed (${status})")
endif()
