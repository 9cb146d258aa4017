# End-to-end cases of the filters: they run over the whole table after every
# input is read and before the save, in the order given, one log line each.

wms_cli_case(filters.sort_then_dedupe 0
  ARGS --list --sort lat --dedupe 5000 --dedupe-any-name ${WMS_EXAMPLES}/pubs.asc
  LOG "^Reading from [^\n]*\n--sort lat: 0 POI entries removed, 10 left\n--dedupe 5000 --dedupe-any-name: 4 POI entries removed, 6 left\n[^\n]*\n    1   -1\\.7979[78]   51\\.17868 [^\n]*\"The Red Lion, Amesbury\" \"\"\n.*\n    6   -3\\.19110   55\\.94860 [^\n]*\"The Sheep Heid Inn\" [^\n]*\n$")

# Nothing left: the format's empty file is saved (the .asc header lines) and
# reads back to an empty table.
wms_cli_case(filters.nothing_left 0
  ARGS --within -33.5,151,10 ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/filters-none.asc
  LOG "^Reading from [^\n]*\n--within -33\\.5,151,10: 10 POI entries removed, none left\nOutput to [^\n]*\n0 POI entries written\n$"
  OUTPUT ${WMS_CLI_OUT}/filters-none.asc SETUP filters_none)
wms_cli_case(filters.nothing_left_read_back 0 REQUIRES filters_none
  ARGS --list ${WMS_CLI_OUT}/filters-none.asc
  LOG "^Reading from [^\n]*\n    #  longitude[^\n]*\n$")

# A bad value is a usage error found before anything is read or written.
wms_cli_case(filters.bad_box 2
  ARGS --bbox 52,0,50,1 ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/filters-bad.ov2
  ERROR "--bbox takes SOUTH,WEST,NORTH,EAST[^\n]*SOUTH not above NORTH"
  OUTPUT ${WMS_CLI_OUT}/filters-bad.ov2 NO_OUTPUT)
