# End-to-end cases of the Garmin waypoint (.wpt) and MapSource text (.txt) formats.

set(garmin_clock --garmin-date 14-JUN-03 --garmin-time 16:06:00)

# A MapSource export written as waypoints: ident, name, altitude and proximity
# from the file, date and time from the options, blank altitude and proximity
# filled with the defaults. A description longer than the 39 characters the
# table keeps of it is cut, and said (status 4).
wms_cli_case(garmin.mapsource_to_wpt 4
  ARGS ${garmin_clock} ${WMS_FIXTURES}/mapsource/walk.txt ${WMS_CLI_OUT}/garmin-walk.wpt
  LOG "Reading from \\.\\.\\. [^\n]*walk\\.txt\n1 entries with a description cut to 39 characters\nOutput to \\.\\.\\. [^\n]*garmin-walk\\.wpt\n3 POI entries written\n"
  OUTPUT ${WMS_CLI_OUT}/garmin-walk.wpt
  EXPECTED ${WMS_FIXTURES}/waypoints/walk.wpt)

# The waypoint file read back: positions, idents, dates, times, altitudes and
# names as written; proximity and symbol are not read and stay unset.
wms_cli_case(garmin.wpt_read_back 0
  ARGS --list ${WMS_FIXTURES}/waypoints/walk.wpt
  LOG "1   -0\\.12500   51\\.50000 001        14-JUN-03 16:06:00       35 -0\\.10000E\\+01    -1 \"Home\" \"\" \"walk\" \"\"\n.*3  151\\.25000  -33\\.50000 SUMMIT     14-JUN-03 16:06:00    -9999 -0\\.10000E\\+01    -1 \"Hill top\" \"\" \"walk\" \"\"\n")

# The bundled MapSource example written as waypoints and read back.
wms_cli_case(garmin.example_to_wpt 0
  ARGS ${garmin_clock} ${WMS_EXAMPLES}/castles.txt ${WMS_CLI_OUT}/garmin-castles.wpt
  LOG "^Reading from [^\n]*castles\\.txt\nOutput to [^\n]*\n10 POI entries written\n$" SETUP garmin_castles
  OUTPUT ${WMS_CLI_OUT}/garmin-castles.wpt)
wms_cli_case(garmin.example_read_back 0 REQUIRES garmin_castles
  ARGS --list ${WMS_CLI_OUT}/garmin-castles.wpt
  LOG "\n    1   -3\\.19990   55\\.94860 EDINBRGH   14-JUN-03 16:06:00      130 [^\n]*\"Edinburgh Castle\" \"\" \"garmin-castles\" \"\"\n.*\n   10   -4\\.44190   57\\.32400 URQUHART   14-JUN-03 16:06:00       20 [^\n]*\"Urquhart Castle, Loch Ness\" \"\" \"garmin-castles\" \"\"\n$")

# A malformed record ends the run with status 1 and saves nothing.
wms_cli_refused(garmin.wpt_bad_altitude 1 ${WMS_FIXTURES}/waypoints/bad_altitude.wpt
  OUTPUT ${WMS_CLI_OUT}/garmin-bad.csv
  ERROR "Data format error.*In record: W BAD  .*Correct format is: Altitude as integer value")
wms_cli_refused(garmin.wpt_other_coordinate_system 1 ${WMS_FIXTURES}/waypoints/utm.wpt
  OUTPUT ${WMS_CLI_OUT}/garmin-utm.csv
  ERROR "Unsupported Coordinate system.*In record: U  UTM.*Correct format is: U LAT LON DM")
# A grid the reader does not know (UTM) ends the run; the hint names the three
# it reads (the degree sign is byte B0).
wms_cli_refused(garmin.mapsource_other_grid 1 ${WMS_FIXTURES}/mapsource/utm_grid.txt
  OUTPUT ${WMS_CLI_OUT}/garmin-grid.wpt
  ERROR "Unsupported Coordinate system.*In record: Grid\tUTM\nCorrect format is: Grid Lat/Lon hddd\\.ddddd, hddd.mm\\.mmm' or hddd.mm'ss\\.s\"\n$")

# MapSource's exports in degrees and minutes (with a route and a track, which
# are not read) and in degrees, minutes and seconds, written as waypoints and
# read back.
wms_cli_case(garmin.mapsource_degrees_minutes 0
  ARGS --list ${WMS_FIXTURES}/mapsource/degrees_minutes.txt
  LOG "\n    1   12\\.10543   50\\.49260 CASTLE  [^\n]*412  0\\.25000E\\+02    -1 \"Castle gate\" \"\" \"\" \"Flag, Blue\"\n.*\n    3  151\\.21484  -33\\.85576 HARBOUR [^\n]*\n    4  -74\\.04452   40\\.68920 LIGHT [^\n]*\n    5   -0\\.50000   -0\\.01000 FERRY [^\n]*\n$")
wms_cli_case(garmin.mapsource_degrees_minutes_seconds_to_wpt 0
  ARGS ${garmin_clock} ${WMS_FIXTURES}/mapsource/degrees_minutes_seconds.txt ${WMS_CLI_OUT}/garmin-dms.wpt
  LOG "\n3 POI entries written\n$" SETUP garmin_dms)
wms_cli_case(garmin.mapsource_degrees_minutes_seconds_read_back 0 REQUIRES garmin_dms
  ARGS --list ${WMS_CLI_OUT}/garmin-dms.wpt
  LOG "\n    1   12\\.10544   50\\.49261 CASTLE     14-JUN-03 16:06:00      412 [^\n]*\"Castle gate\" \"\" \"garmin-dms\" \"\"\n    2  151\\.21486  -33\\.85575 HARBOUR [^\n]*\n    3  -74\\.04453   40\\.68919 LIGHT  [^\n]*\n$")
