# Maptech marks end to end: a small marks file converted to AutoRoute, AutoRoute
# Continental and marks again, and a malformed marks file.
set(WMS_MARKS_FIXTURES ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/marks)
set(WMS_MARKS_OUT ${WMS_CLI_OUT}/marks)
file(MAKE_DIRECTORY ${WMS_MARKS_OUT})

# Runs the converter and checks its exact exit status, its standard output and,
# when given, that the output file equals an expected file byte for byte (or that
# no output file was made).
set(WMS_MARKS_CHECK ${CMAKE_CURRENT_BINARY_DIR}/marks_check.cmake)
file(WRITE ${WMS_MARKS_CHECK} [==[
string(REPLACE "|" ";" arguments "${ARGS}")
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${CONVERT}" ${arguments} "${OUTPUT}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL EXPECT_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\n${out}${err}")
endif()
if(NOT out MATCHES "${EXPECT_OUT}")
  message(FATAL_ERROR "standard output does not match ${EXPECT_OUT}:\n${out}")
endif()
if(DEFINED EXPECT_ERR AND NOT err MATCHES "${EXPECT_ERR}")
  message(FATAL_ERROR "standard error does not match ${EXPECT_ERR}:\n${err}")
endif()
if(EXPECTED_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${EXPECTED_FILE}" RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED_FILE}")
  endif()
elseif(EXISTS "${OUTPUT}")
  message(FATAL_ERROR "${OUTPUT} was written")
endif()
]==])

# wms_marks_case(NAME INPUT file OUTPUT name STATUS n STDOUT regex [STDERR regex]
#                [EXPECTED file] [OPTIONS converter options...])
function(wms_marks_case name)
  cmake_parse_arguments(PARSE_ARGV 1 CASE "" "INPUT;OUTPUT;STATUS;STDOUT;STDERR;EXPECTED" "OPTIONS")
  list(APPEND CASE_OPTIONS ${CASE_INPUT})
  list(JOIN CASE_OPTIONS "|" arguments)
  set(checks "-DEXPECT_OUT=${CASE_STDOUT}")
  if(DEFINED CASE_STDERR)
    list(APPEND checks "-DEXPECT_ERR=${CASE_STDERR}")
  endif()
  if(DEFINED CASE_EXPECTED)
    list(APPEND checks "-DEXPECTED_FILE=${CASE_EXPECTED}")
  endif()
  add_test(NAME cli.marks.${name}
           COMMAND ${CMAKE_COMMAND} -DCONVERT=${WMS_CONVERT} "-DARGS=${arguments}"
                   -DOUTPUT=${WMS_MARKS_OUT}/${CASE_OUTPUT} -DEXPECT_STATUS=${CASE_STATUS} ${checks}
                   -P ${WMS_MARKS_CHECK})
endfunction()

set(harbour_log "^Reading from \\.\\.\\. [^\n]*harbour\\.mxf\nOutput to \\.\\.\\. [^\n]*\n4 POI entries written\n$")

wms_marks_case(to_csv INPUT ${WMS_MARKS_FIXTURES}/harbour.mxf OUTPUT harbour.csv STATUS 0
               STDOUT "${harbour_log}" EXPECTED ${WMS_MARKS_FIXTURES}/expected/harbour.csv)
wms_marks_case(to_tab INPUT ${WMS_MARKS_FIXTURES}/harbour.mxf OUTPUT harbour.tab STATUS 0
               STDOUT "${harbour_log}" EXPECTED ${WMS_MARKS_FIXTURES}/expected/harbour.tab)
# Generated short names take the prefix (in capitals) and the table position.
wms_marks_case(to_mxf_with_options INPUT ${WMS_MARKS_FIXTURES}/harbour.mxf OUTPUT harbour.mxf STATUS 0
               STDOUT "${harbour_log}" EXPECTED ${WMS_MARKS_FIXTURES}/expected/harbour_house_hb.mxf
               OPTIONS --maptech-symbol House --maptech-prefix hb)

# A malformed line is a data error: exit status 1, the line shown, nothing saved.
wms_marks_case(malformed INPUT ${WMS_MARKS_FIXTURES}/malformed.mxf OUTPUT malformed.csv STATUS 1
               STDOUT "^Reading from \\.\\.\\. [^\n]*malformed\\.mxf\n$"
               STDERR "Data format error\n\nIn record:   50\\.68000,  -1\\.95500, \"Old Harry\"\nReading: Lat, Long,")
