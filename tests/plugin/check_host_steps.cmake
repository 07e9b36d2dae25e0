# Runs the stand-in host with STEPS (words separated by '|') and fails unless it exits with
# EXIT and its output holds a line for every regular expression of EXPECT (separated by '|'
# too), in that order.
string(REPLACE "|" ";" steps "${STEPS}")
string(REPLACE "|" ";" expected "${EXPECT}")
execute_process(COMMAND ${HOST} --plugin ${PLUGIN} ${steps}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc STREQUAL "${EXIT}")
  message(FATAL_ERROR "exit code ${rc}, not ${EXIT}\n${output}\n${errors}")
endif()
set(rest "${output}")
foreach(pattern IN LISTS expected)
  string(REGEX MATCH "${pattern}[^\n]*\n" found "${rest}")
  if(found STREQUAL "")
    message(FATAL_ERROR "no line matching \"${pattern}\" where expected in:\n${output}")
  endif()
  string(FIND "${rest}" "${found}" at)
  string(LENGTH "${found}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
