# Where a data error comes from: on standard error each report about a record
# begins with the file and the record's line ("FILE:LINE: "), or in a binary file
# the record's number; file errors name their file in their text.
set(WMS_SOURCE_FIXTURES ${PROJECT_SOURCE_DIR}/tests/fixtures)

wms_cli_refused(sources.ascii_line 1 ${WMS_SOURCE_FIXTURES}/ascii/no_comma.asc
  ERROR "^[^\n]*/ascii/no_comma\\.asc:2: Data Error: No comma separators\n\nIn record: -1\\.5 51\\.5 \"No commas\"\n")
# Reading goes on after these two reports; each names its own line.
wms_cli_refused(sources.ascii_lines_go_on 1 ${WMS_SOURCE_FIXTURES}/ascii/goes_on.asc
  ERROR "^[^\n]*/goes_on\\.asc:2: Data Error: Name missing\n.*\n[^\n]*/goes_on\\.asc:3: Data Error: Longitude value out of range\n")
wms_cli_refused(sources.marks_line 1 ${WMS_SOURCE_FIXTURES}/marks/malformed.mxf
  OUTPUT ${WMS_CLI_OUT}/sources_malformed.csv
  ERROR "^[^\n]*/marks/malformed\\.mxf:2: Data Error: Data format error\n")
wms_cli_refused(sources.waypoints_line 1 ${WMS_SOURCE_FIXTURES}/waypoints/bad_altitude.wpt
  ERROR "^[^\n]*/bad_altitude\\.wpt:6: Data Error: Data format error\n")
wms_cli_refused(sources.overlay_record 1 ${WMS_SOURCE_FIXTURES}/overlay/unsupported_type.ov2
  ERROR "^[^\n]*/unsupported_type\\.ov2:2: Pinrex Error: Unsupported record type: 7\n")
wms_cli_refused(sources.overlay_cut_short 1 ${WMS_SOURCE_FIXTURES}/overlay/cut_short.ov2
  ERROR "^[^\n]*/cut_short\\.ov2:2: Data Error: File ends inside a record:\n")
wms_cli_refused(sources.file_error 3 ${WMS_SOURCE_FIXTURES}/ascii/missing.asc
  ERROR "^File Error: Cannot open [^\n]*/ascii/missing\\.asc\nNo such file or directory\n$")
