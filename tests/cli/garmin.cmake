# End-to-end cases of the Garmin waypoint (.wpt) and MapSource text (.txt) formats.

set(garmin_clock --garmin-date 14-JUN-03 --garmin-time 16:06:00)

# A MapSource export written as waypoints: ident, name, altitude and proximity
# from the file, date and time from the options, blank altitude and proximity
# filled with the defaults.
wms_cli_case(garmin.mapsource_to_wpt 0
  ARGS ${garmin_clock} ${WMS_FIXTURES}/mapsource/walk.txt ${WMS_CLI_OUT}/garmin-walk.wpt
  LOG "Reading from \\.\\.\\. [^\n]*walk\\.txt\nOutput to \\.\\.\\. [^\n]*garmin-walk\\.wpt\n3 POI entries written\n"
  OUTPUT ${WMS_CLI_OUT}/garmin-walk.wpt
  EXPECTED ${WMS_FIXTURES}/waypoints/walk.wpt)

# The waypoint file read back: positions, idents, dates, times, altitudes and
# names as written; proximity and symbol are not read and stay unset.
wms_cli_case(garmin.wpt_read_back 0
  ARGS --list ${WMS_FIXTURES}/waypoints/walk.wpt
  LOG "1  -0\\.12500   51\\.50000 001        14-JUN-03 16:06:00       35 -0\\.10000E\\+01    -1 \"Home\" \"\"\n.*3 151\\.25000  -33\\.50000 SUMMIT     14-JUN-03 16:06:00    -9999 -0\\.10000E\\+01    -1 \"Hill top\" \"\"\n")

# The bundled MapSource example written as waypoints and read back.
wms_cli_case(garmin.example_to_wpt 0
  ARGS ${garmin_clock} ${WMS_EXAMPLES}/castles.txt ${WMS_CLI_OUT}/garmin-castles.wpt
  LOG "^Reading from [^\n]*castles\\.txt\nOutput to [^\n]*\n10 POI entries written\n$" SETUP garmin_castles
  OUTPUT ${WMS_CLI_OUT}/garmin-castles.wpt)
wms_cli_case(garmin.example_read_back 0 REQUIRES garmin_castles
  ARGS --list ${WMS_CLI_OUT}/garmin-castles.wpt
  LOG "\n     1  -3\\.19990   55\\.94860 EDINBRGH   14-JUN-03 16:06:00      130 [^\n]*\"Edinburgh Castle\" \"\"\n.*\n    10  -4\\.44190   57\\.32400 URQUHART   14-JUN-03 16:06:00       20 [^\n]*\"Urquhart Castle, Loch Ness\" \"\"\n$")

# A malformed record ends the run with status 1 and saves nothing.
wms_cli_case(garmin.wpt_bad_altitude 1
  ARGS ${WMS_FIXTURES}/waypoints/bad_altitude.wpt ${WMS_CLI_OUT}/garmin-bad.csv
  LOG "^Reading from [^\n]*\n$"
  ERROR "Data format error.*In record: W BAD  .*Correct format is: Altitude as integer value"
  OUTPUT ${WMS_CLI_OUT}/garmin-bad.csv NO_OUTPUT)
wms_cli_case(garmin.wpt_other_coordinate_system 1
  ARGS ${WMS_FIXTURES}/waypoints/utm.wpt ${WMS_CLI_OUT}/garmin-utm.csv
  LOG "^Reading from [^\n]*\n$"
  ERROR "Unsupported Coordinate system.*In record: U  UTM.*Correct format is: U LAT LON DM"
  OUTPUT ${WMS_CLI_OUT}/garmin-utm.csv NO_OUTPUT)
wms_cli_case(garmin.mapsource_other_grid 1
  ARGS ${WMS_FIXTURES}/mapsource/degrees_minutes_grid.txt ${WMS_CLI_OUT}/garmin-grid.wpt
  LOG "^Reading from [^\n]*\n$"
  ERROR "Unsupported Coordinate system.*Correct format is: Grid Lat/Lon hddd\\.ddddd"
  OUTPUT ${WMS_CLI_OUT}/garmin-grid.wpt NO_OUTPUT)
