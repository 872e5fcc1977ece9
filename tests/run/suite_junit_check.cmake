# The project's scenarios as one suite on two cores: every script passes, and
# the JUnit XML it writes holds each of them and is valid against the schema.
# cmake -DRUNNER=... -DSCENARIOS=... -DSCHEMA=... -DWORK=... -P suite_junit_check.cmake
cmake_minimum_required(VERSION 3.25)

set(junit ${WORK}/scenarios-junit.xml)
file(REMOVE ${junit})
execute_process(COMMAND ${RUNNER} test --quiet -j 2 --junit ${junit} ${SCENARIOS}
                RESULT_VARIABLE status ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the suite did not pass (${status}):\n${said}")
endif()
file(GLOB_RECURSE scripts ${SCENARIOS}/*.qtr)
list(LENGTH scripts count)
if(NOT said MATCHES "^${count} passed, 0 failed\n$")
  message(FATAL_ERROR "expected '${count} passed, 0 failed', the suite said:\n${said}")
endif()
file(READ ${junit} xml)
string(REGEX MATCHALL "<testcase " cases "${xml}")
list(LENGTH cases written)
if(NOT written EQUAL count)
  message(FATAL_ERROR "${junit}: ${written} test cases for ${count} scripts")
endif()
find_program(XMLLINT xmllint REQUIRED)
execute_process(COMMAND ${XMLLINT} --noout --schema ${SCHEMA} ${junit}
                RESULT_VARIABLE status ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${junit} is not valid JUnit XML:\n${said}")
endif()
