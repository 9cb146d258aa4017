# End-to-end cases of the Garmin waypoint (.wpt) and MapSource text (.txt) formats.
#
# Included by the test configuration, this file registers the cases. Run with
# cmake -P it is the checker of one case: it runs the converter with ARGS (a
# |-separated list), requires the exact exit STATUS and, when given, a LOG pattern
# on standard output, an ERROR pattern on standard error and OUTPUT equal byte
# for byte to EXPECTED.

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "|" ";" args "${ARGS}")
  if(DEFINED OUTPUT)
    file(REMOVE "${OUTPUT}")
  endif()
  execute_process(COMMAND "${CONVERT}" ${args}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n--- stdout\n${out}--- stderr\n${err}")
  endif()
  if(DEFINED LOG AND NOT out MATCHES "${LOG}")
    message(FATAL_ERROR "standard output does not match ${LOG}:\n${out}")
  endif()
  if(DEFINED ERROR AND NOT err MATCHES "${ERROR}")
    message(FATAL_ERROR "standard error does not match ${ERROR}:\n${err}")
  endif()
  if(DEFINED OUTPUT)
    file(READ "${OUTPUT}" actual HEX)
    file(READ "${EXPECTED}" wanted HEX)
    if(NOT actual STREQUAL wanted)
      message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}")
    endif()
  endif()
else()
  set(WMS_GARMIN_CHECKER ${CMAKE_CURRENT_LIST_FILE})
  set(WMS_GARMIN_FIXTURES ${PROJECT_SOURCE_DIR}/tests/fixtures)

  # wms_garmin_case(NAME STATUS ARGS ... [LOG regex] [ERROR regex] [OUTPUT file EXPECTED file])
  function(wms_garmin_case name status)
    cmake_parse_arguments(CASE "" "LOG;ERROR;OUTPUT;EXPECTED" "ARGS" ${ARGN})
    list(JOIN CASE_ARGS "|" joined)
    set(definitions "-DCONVERT=${WMS_CONVERT}" "-DARGS=${joined}" "-DSTATUS=${status}")
    foreach(key LOG ERROR OUTPUT EXPECTED)
      if(DEFINED CASE_${key})
        list(APPEND definitions "-D${key}=${CASE_${key}}")
      endif()
    endforeach()
    add_test(NAME cli.garmin.${name} COMMAND ${CMAKE_COMMAND} ${definitions} -P ${WMS_GARMIN_CHECKER})
  endfunction()

  set(garmin_clock --garmin-date 14-JUN-03 --garmin-time 16:06:00)

  # A MapSource export written as waypoints: ident, name, altitude and proximity
  # from the file, date and time from the options, blank altitude and proximity
  # filled with the defaults.
  wms_garmin_case(mapsource_to_wpt 0
    ARGS ${garmin_clock} ${WMS_GARMIN_FIXTURES}/mapsource/walk.txt ${WMS_CLI_OUT}/garmin-walk.wpt
    LOG "Reading from \\.\\.\\. [^\n]*walk\\.txt\nOutput to \\.\\.\\. [^\n]*garmin-walk\\.wpt\n3 POI entries written\n"
    OUTPUT ${WMS_CLI_OUT}/garmin-walk.wpt
    EXPECTED ${WMS_GARMIN_FIXTURES}/waypoints/walk.wpt)

  # The waypoint file read back: positions, idents, dates, times, altitudes and
  # names as written; proximity and symbol are not read and stay unset.
  wms_garmin_case(wpt_read_back 0
    ARGS --list ${WMS_GARMIN_FIXTURES}/waypoints/walk.wpt
    LOG "1  -0\\.12500   51\\.50000 001        14-JUN-03 16:06:00       35 -0\\.10000E\\+01    -1 \"Home\" \"\"\n.*3 151\\.25000  -33\\.50000 SUMMIT     14-JUN-03 16:06:00    -9999 -0\\.10000E\\+01    -1 \"Hill top\" \"\"\n")

  # The bundled MapSource example written as waypoints and read back.
  wms_garmin_case(example_to_wpt 0
    ARGS ${garmin_clock} ${WMS_EXAMPLES}/castles.txt ${WMS_CLI_OUT}/garmin-castles.wpt
    LOG "\n10 POI entries written\n$")
  set_tests_properties(cli.garmin.example_to_wpt PROPERTIES FIXTURES_SETUP garmin_castles)
  wms_garmin_case(example_read_back 0
    ARGS --list ${WMS_CLI_OUT}/garmin-castles.wpt
    LOG "\n     1  -3\\.19990   55\\.94860 EDINBRGH   14-JUN-03 16:06:00      130 [^\n]*\"Edinburgh Castle\" \"\"\n.*\n    10  -4\\.44190   57\\.32400 URQUHART   14-JUN-03 16:06:00       20 [^\n]*\"Urquhart Castle, Loch Ness\" \"\"\n$")
  set_tests_properties(cli.garmin.example_read_back PROPERTIES FIXTURES_REQUIRED garmin_castles)

  # A malformed record ends the run with status 1 and saves nothing.
  wms_garmin_case(wpt_bad_altitude 1
    ARGS ${WMS_GARMIN_FIXTURES}/waypoints/bad_altitude.wpt ${WMS_CLI_OUT}/garmin-bad.csv
    LOG "^Reading from [^\n]*\n$"
    ERROR "Data format error.*In record: W BAD  .*Correct format is: Altitude as integer value")
  wms_garmin_case(wpt_other_coordinate_system 1
    ARGS ${WMS_GARMIN_FIXTURES}/waypoints/utm.wpt ${WMS_CLI_OUT}/garmin-utm.csv
    ERROR "Unsupported Coordinate system.*In record: U  UTM.*Correct format is: U LAT LON DM")
  wms_garmin_case(mapsource_other_grid 1
    ARGS ${WMS_GARMIN_FIXTURES}/mapsource/degrees_minutes_grid.txt ${WMS_CLI_OUT}/garmin-grid.wpt
    ERROR "Unsupported Coordinate system.*Correct format is: Grid Lat/Lon hddd\\.ddddd")
endif()
