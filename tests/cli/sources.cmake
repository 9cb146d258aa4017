# Where a data error comes from: on standard error each report about a record
# begins with the file and the record's line ("FILE:LINE: "), or in a binary file
# the record's number; file errors name their file in their text.
set(WMS_SOURCE_FIXTURES ${PROJECT_SOURCE_DIR}/tests/fixtures)

wms_cli_case(sources.ascii_line 1 ARGS --list ${WMS_SOURCE_FIXTURES}/ascii/no_comma.asc
  LOG "^Reading from \\.\\.\\. [^\n]*no_comma\\.asc\n$"
  ERROR "^[^\n]*/ascii/no_comma\\.asc:2: Data Error: No comma separators\n\nIn record: -1\\.5 51\\.5 \"No commas\"\n")
# Reading goes on after these two reports; each names its own line.
wms_cli_case(sources.ascii_lines_go_on 1 ARGS --list ${WMS_SOURCE_FIXTURES}/ascii/goes_on.asc
  LOG "^Reading from \\.\\.\\. [^\n]*goes_on\\.asc\n$"
  ERROR "^[^\n]*/goes_on\\.asc:2: Data Error: Name missing\n.*\n[^\n]*/goes_on\\.asc:3: Data Error: Longitude value out of range\n")
wms_cli_case(sources.marks_line 1
  ARGS ${WMS_SOURCE_FIXTURES}/marks/malformed.mxf ${WMS_CLI_OUT}/sources_malformed.csv
  OUTPUT ${WMS_CLI_OUT}/sources_malformed.csv NO_OUTPUT
  LOG "^Reading from \\.\\.\\. [^\n]*malformed\\.mxf\n$"
  ERROR "^[^\n]*/marks/malformed\\.mxf:2: Data Error: Data format error\n")
wms_cli_case(sources.waypoints_line 1 ARGS --list ${WMS_SOURCE_FIXTURES}/waypoints/bad_altitude.wpt
  LOG "^Reading from \\.\\.\\. [^\n]*bad_altitude\\.wpt\n$"
  ERROR "^[^\n]*/bad_altitude\\.wpt:6: Data Error: Data format error\n")
wms_cli_case(sources.overlay_record 1 ARGS --list ${WMS_SOURCE_FIXTURES}/overlay/unsupported_type.ov2
  LOG "^Reading from \\.\\.\\. [^\n]*unsupported_type\\.ov2\n$"
  ERROR "^[^\n]*/unsupported_type\\.ov2:2: Pinrex Error: Unsupported record type: 7\n")
wms_cli_case(sources.overlay_cut_short 1 ARGS --list ${WMS_SOURCE_FIXTURES}/overlay/cut_short.ov2
  LOG "^Reading from \\.\\.\\. [^\n]*cut_short\\.ov2\n$"
  ERROR "^[^\n]*/cut_short\\.ov2:2: Data Error: File ends inside a record:\n")
wms_cli_case(sources.file_error 3 ARGS --list ${WMS_SOURCE_FIXTURES}/ascii/missing.asc
  LOG "^Reading from \\.\\.\\. [^\n]*missing\\.asc\n$"
  ERROR "^File Error: Cannot open [^\n]*/ascii/missing\\.asc\nNo such file or directory\n$")
