# One command-line case of waymarkshift-convert, checked in full.
#
# Included by the test configuration, this file defines wms_cli_case(). Run with
# cmake -P it is the checker of one case: it runs the converter with ARGS (a
# |-separated list), requires the exact exit STATUS, and checks standard output
# against LOG, standard error against ERROR (a missing ERROR means standard error
# must be empty) and, when OUTPUT is given, that file byte for byte against
# EXPECTED (or, with NO_OUTPUT, that no file of that name was written).

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "|" ";" args "${ARGS}")
  if(DEFINED OUTPUT AND NOT KEEP_OUTPUT)
    file(REMOVE "${OUTPUT}")
  endif()
  execute_process(COMMAND "${CONVERT}" ${args}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n--- stdout\n${out}--- stderr\n${err}")
  endif()
  if(DEFINED LOG)
    if(NOT out MATCHES "${LOG}")
      message(FATAL_ERROR "standard output does not match ${LOG}:\n${out}")
    endif()
  elseif(NOT out STREQUAL "")
    message(FATAL_ERROR "standard output should be empty:\n${out}")
  endif()
  if(DEFINED ERROR)
    if(NOT err MATCHES "${ERROR}")
      message(FATAL_ERROR "standard error does not match ${ERROR}:\n${err}")
    endif()
  elseif(NOT err STREQUAL "")
    message(FATAL_ERROR "standard error should be empty:\n${err}")
  endif()
  if(DEFINED OUTPUT)
    if(NO_OUTPUT)
      if(EXISTS "${OUTPUT}")
        message(FATAL_ERROR "${OUTPUT} was written, but the run should write nothing")
      endif()
    elseif(NOT EXISTS "${OUTPUT}")
      message(FATAL_ERROR "${OUTPUT} was not written")
    elseif(DEFINED EXPECTED)
      file(READ "${OUTPUT}" actual HEX)
      file(READ "${EXPECTED}" wanted HEX)
      if(NOT actual STREQUAL wanted)
        message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}")
      endif()
    endif()
  endif()
  return()
endif()

set(WMS_CLI_CHECKER ${CMAKE_CURRENT_LIST_FILE})

# wms_cli_case(NAME STATUS ARGS ... [LOG regex] [ERROR regex]
#              [OUTPUT file [EXPECTED file | NO_OUTPUT] [KEEP_OUTPUT]]
#              [SETUP fixture] [REQUIRES fixture])
# registers the test cli.NAME. STATUS is the exact exit status. LOG and ERROR are
# regular expressions for standard output and standard error; an omitted one
# requires that stream to be empty. OUTPUT names the file the run writes: it is
# removed first (unless KEEP_OUTPUT: a case that must leave an earlier file
# alone), must exist afterwards, and must equal EXPECTED when that is given;
# with NO_OUTPUT it must not exist. SETUP and REQUIRES are CTest fixtures, for
# a case that reads what another one wrote.
function(wms_cli_case name status)
  cmake_parse_arguments(CASE "NO_OUTPUT;KEEP_OUTPUT" "LOG;ERROR;OUTPUT;EXPECTED;SETUP;REQUIRES" "ARGS" ${ARGN})
  list(JOIN CASE_ARGS "|" joined)
  set(definitions "-DCONVERT=${WMS_CONVERT}" "-DARGS=${joined}" "-DSTATUS=${status}")
  foreach(key LOG ERROR OUTPUT EXPECTED NO_OUTPUT KEEP_OUTPUT)
    if(DEFINED CASE_${key} AND NOT CASE_${key} STREQUAL "FALSE")
      list(APPEND definitions "-D${key}=${CASE_${key}}")
    endif()
  endforeach()
  add_test(NAME cli.${name} COMMAND ${CMAKE_COMMAND} ${definitions} -P ${WMS_CLI_CHECKER})
  if(CASE_SETUP)
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_SETUP ${CASE_SETUP})
  endif()
  if(CASE_REQUIRES)
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED ${CASE_REQUIRES})
  endif()
endfunction()
