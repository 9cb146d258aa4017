# Maptech marks end to end: a small marks file converted to AutoRoute, AutoRoute
# Continental and marks again, and a malformed marks file.
set(marks_fixtures ${WMS_FIXTURES}/marks)
set(marks_out ${WMS_CLI_OUT}/marks)
file(MAKE_DIRECTORY ${marks_out})

set(harbour_log "^Reading from \\.\\.\\. [^\n]*harbour\\.mxf\nOutput to \\.\\.\\. [^\n]*\n4 POI entries written\n$")

wms_cli_case(marks.to_csv 0 ARGS ${marks_fixtures}/harbour.mxf ${marks_out}/harbour.csv LOG "${harbour_log}"
  OUTPUT ${marks_out}/harbour.csv EXPECTED ${marks_fixtures}/expected/harbour.csv)
wms_cli_case(marks.to_tab 0 ARGS ${marks_fixtures}/harbour.mxf ${marks_out}/harbour.tab LOG "${harbour_log}"
  OUTPUT ${marks_out}/harbour.tab EXPECTED ${marks_fixtures}/expected/harbour.tab)
# Generated short names take the prefix (in capitals) and the table position.
wms_cli_case(marks.to_mxf_with_options 0
  ARGS --maptech-symbol House --maptech-prefix hb ${marks_fixtures}/harbour.mxf ${marks_out}/harbour.mxf
  LOG "${harbour_log}"
  OUTPUT ${marks_out}/harbour.mxf EXPECTED ${marks_fixtures}/expected/harbour_house_hb.mxf)

# A malformed line is a data error: exit status 1, the line shown, nothing saved.
wms_cli_refused(marks.malformed 1 ${marks_fixtures}/malformed.mxf OUTPUT ${marks_out}/malformed.csv
  ERROR "^[^\n]*/malformed\\.mxf:2: Data Error: Data format error\n\nIn record:   50\\.68000,  -1\\.95500, \"Old Harry\"\nReading: Lat, Long, \"Name\", \"Short name\", \"Comment\", Colour, Symbol\n$")
