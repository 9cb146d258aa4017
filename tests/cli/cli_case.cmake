# One command-line case of waymarkshift-convert, checked in full.
#
# Included by the test configuration, this file defines wms_cli_case(). Run with
# cmake -P it is the checker of one case: it runs the converter with ARGS (a
# |-separated list), requires the exact exit STATUS, and checks standard output
# against LOG, standard error against ERROR (a missing one means that stream
# must be empty) and, when OUTPUT is given, that file byte for byte against
# EXPECTED (or, with NO_OUTPUT, that no file of that name was written), the same
# for each pair of ALSO_WRITES, and that no temporary file was left beside it.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
  string(REPLACE "|" ";" args "${ARGS}")
  string(REPLACE "|" ";" also "${ALSO_WRITES}")
  # Written files and what each must equal ("-": anything).
  set(written "")
  set(wanted_files "")
  if(DEFINED OUTPUT)
    set(written "${OUTPUT}")
    set(wanted_files "-")
    if(DEFINED EXPECTED)
      set(wanted_files "${EXPECTED}")
    endif()
  endif()
  while(also)
    list(POP_FRONT also file expected)
    list(APPEND written "${file}")
    list(APPEND wanted_files "${expected}")
  endwhile()
  if(NOT KEEP_OUTPUT)
    foreach(file IN LISTS written)
      file(REMOVE "${file}")
    endforeach()
  endif()

  execute_process(COMMAND "${CONVERT}" ${args}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n--- stdout\n${out}--- stderr\n${err}")
  endif()
  foreach(stream IN ITEMS "LOG|standard output|out" "ERROR|standard error|err")
    string(REPLACE "|" ";" stream "${stream}")
    list(GET stream 0 pattern_var)
    list(GET stream 1 what)
    list(GET stream 2 text_var)
    if(DEFINED ${pattern_var})
      if(NOT "${${text_var}}" MATCHES "${${pattern_var}}")
        message(FATAL_ERROR "${what} does not match ${${pattern_var}}:\n${${text_var}}")
      endif()
    elseif(NOT "${${text_var}}" STREQUAL "")
      message(FATAL_ERROR "${what} should be empty:\n${${text_var}}")
    endif()
  endforeach()

  foreach(file expected IN ZIP_LISTS written wanted_files)
    if(NO_OUTPUT)
      if(EXISTS "${file}")
        message(FATAL_ERROR "${file} was written, but the run should write nothing")
      endif()
    elseif(NOT EXISTS "${file}")
      message(FATAL_ERROR "${file} was not written")
    elseif(NOT expected STREQUAL "-")
      file(READ "${file}" actual_bytes HEX)
      file(READ "${expected}" wanted_bytes HEX)
      if(NOT actual_bytes STREQUAL wanted_bytes)
        message(FATAL_ERROR "${file} differs from ${expected}")
      endif()
    endif()
    # A save writes .NAME.XXXXXX beside its target and renames it at the end.
    get_filename_component(folder "${file}" DIRECTORY)
    get_filename_component(name "${file}" NAME)
    file(GLOB leftovers LIST_DIRECTORIES true "${folder}/.${name}.*")
    if(leftovers)
      message(FATAL_ERROR "temporary files left beside ${file}: ${leftovers}")
    endif()
  endforeach()
  return()
endif()

set(WMS_CLI_CHECKER ${CMAKE_CURRENT_LIST_FILE})

# wms_cli_case(NAME STATUS ARGS ... [LOG regex] [ERROR regex]
#              [OUTPUT file [EXPECTED file | NO_OUTPUT] [KEEP_OUTPUT]]
#              [ALSO_WRITES file expected ...]
#              [SETUP fixture] [REQUIRES fixture])
# registers the test cli.NAME. STATUS is the exact exit status. LOG and ERROR are
# regular expressions for standard output and standard error (anchor them with
# ^ and $ to match the whole stream); an omitted one requires that stream to be
# empty. OUTPUT names the file the run writes: it is removed first (unless
# KEEP_OUTPUT: a case that must leave an earlier file alone), must exist
# afterwards, and must equal EXPECTED when that is given; with NO_OUTPUT it must
# not exist. ALSO_WRITES pairs further files the run writes beside OUTPUT (the
# overlay's bitmap) with the file each must equal ("-": any content); they are
# removed first and checked like OUTPUT. SETUP and REQUIRES are CTest fixtures, for a case that
# reads what another one wrote.
function(wms_cli_case name status)
  cmake_parse_arguments(CASE "NO_OUTPUT;KEEP_OUTPUT" "LOG;ERROR;OUTPUT;EXPECTED;SETUP;REQUIRES"
                        "ARGS;ALSO_WRITES" ${ARGN})
  if(CASE_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "wms_cli_case(${name}): unknown arguments ${CASE_UNPARSED_ARGUMENTS}")
  endif()
  if((CASE_EXPECTED OR CASE_NO_OUTPUT OR CASE_KEEP_OUTPUT OR CASE_ALSO_WRITES) AND NOT CASE_OUTPUT)
    message(FATAL_ERROR "wms_cli_case(${name}): EXPECTED, NO_OUTPUT, KEEP_OUTPUT and ALSO_WRITES need OUTPUT")
  endif()
  list(JOIN CASE_ARGS "|" CASE_ARGS)
  list(JOIN CASE_ALSO_WRITES "|" CASE_ALSO_WRITES)
  set(definitions "-DCONVERT=${WMS_CONVERT}" "-DSTATUS=${status}")
  foreach(key ARGS LOG ERROR OUTPUT EXPECTED NO_OUTPUT KEEP_OUTPUT ALSO_WRITES)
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

# wms_cli_literal(VAR TEXT) sets VAR to a regular expression that matches TEXT
# exactly.
function(wms_cli_literal var text)
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# wms_cli_refused(NAME STATUS INPUT ERROR regex [ARGS option ...]
#                 [OUTPUT file [ALSO_WRITES file expected ...]] [REQUIRES fixture])
# registers the case cli.NAME of a run that refuses INPUT: it ends with STATUS,
# its standard output is the reading line of INPUT alone, and its standard error
# matches ERROR. With OUTPUT the run converts INPUT to that file and must write
# nothing (nor any file of ALSO_WRITES); without, it lists INPUT (--list). ARGS
# are options given before INPUT.
function(wms_cli_refused name status input)
  cmake_parse_arguments(REFUSED "" "ERROR;OUTPUT;REQUIRES" "ARGS;ALSO_WRITES" ${ARGN})
  if(REFUSED_UNPARSED_ARGUMENTS OR NOT DEFINED REFUSED_ERROR)
    message(FATAL_ERROR "wms_cli_refused(${name}): needs ERROR, unknown arguments ${REFUSED_UNPARSED_ARGUMENTS}")
  endif()
  get_filename_component(input_name "${input}" NAME)
  wms_cli_literal(input_name "${input_name}")
  set(written "")
  if(REFUSED_OUTPUT)
    set(run ${REFUSED_ARGS} ${input} ${REFUSED_OUTPUT})
    set(written OUTPUT ${REFUSED_OUTPUT} NO_OUTPUT)
    if(REFUSED_ALSO_WRITES)
      list(APPEND written ALSO_WRITES ${REFUSED_ALSO_WRITES})
    endif()
  else()
    set(run ${REFUSED_ARGS} --list ${input})
  endif()
  set(requires "")
  if(REFUSED_REQUIRES)
    set(requires REQUIRES ${REFUSED_REQUIRES})
  endif()
  wms_cli_case(${name} ${status} ARGS ${run}
    LOG "^Reading from \\.\\.\\. [^\n]*/${input_name}\n$" ERROR "${REFUSED_ERROR}" ${written} ${requires})
endfunction()

# The start of the standard output of --list: the reading line of one input and
# the heading of the table.
set(WMS_LIST_HEADING "    #  longitude   latitude ident      date      time     altitude   proximity symbol name / comment / category / symbol name\n")
set(WMS_LIST_HEAD "^Reading from \\.\\.\\. [^\n]*\n${WMS_LIST_HEADING}")

# wms_cli_listing(VAR NAME ROW...) sets VAR to the whole standard output of
# --list on one input whose path ends in NAME, as a regular expression: the
# reading line, the heading, and each ROW exactly as given (literal text).
function(wms_cli_listing var name)
  wms_cli_literal(name "${name}")
  set(log "^Reading from \\.\\.\\. [^\n]*${name}\n${WMS_LIST_HEADING}")
  foreach(row IN LISTS ARGN)
    wms_cli_literal(row "${row}")
    string(APPEND log "${row}\n")
  endforeach()
  set(${var} "${log}$" PARENT_SCOPE)
endfunction()
