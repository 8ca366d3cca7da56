# cmake -DPROGRAM=<exe> -DSCRIPT=<file.lua> -DEXPECTED=<file> -P check_output.cmake
# Runs the example and fails unless it exits with 0 and prints exactly the
# expected text.
execute_process(COMMAND ${PROGRAM} ${SCRIPT}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "${SCRIPT}: status ${status}\n--- output:\n${out}--- expected:\n${expected}--- errors:\n${err}")
endif()
message(STATUS "${out}")
