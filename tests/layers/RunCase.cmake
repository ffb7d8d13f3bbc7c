# Configures the fixture project for one case and checks the outcome and the message.
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -DCASE=${CASE} -DHV_LAYERS_MODULE=${MODULE}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}\n${err}")
# CMake wraps long messages; the check reads them as one line.
string(REGEX REPLACE "\n *" " " flat "${all}")
if(EXPECT STREQUAL "pass" AND NOT rc EQUAL 0)
  message(FATAL_ERROR "case ${CASE}: the configure failed but should pass:\n${all}")
endif()
if(EXPECT STREQUAL "fail" AND rc EQUAL 0)
  message(FATAL_ERROR "case ${CASE}: the configure passed but should fail:\n${all}")
endif()
if(NOT flat MATCHES "${PATTERN}")
  message(FATAL_ERROR "case ${CASE}: no message matching \"${PATTERN}\" in:\n${all}")
endif()
message(STATUS "case ${CASE}: ${EXPECT} as expected")
