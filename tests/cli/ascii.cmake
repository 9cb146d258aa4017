# TomTom ASCII (.asc): the bundled example converted both ways, the small files
# in tests/fixtures/ascii read, and the reports of malformed lines.
set(ascii_fixtures ${WMS_FIXTURES}/ascii)
# Rows 2 to 9 of the example's listing, with any comment and without one.
string(REPEAT "     [2-9] [^\n]*\n" 8 eight_rows)
string(REPEAT "     [2-9] [^\n]*\"\"\n" 8 eight_rows_without_comment)

# Write the example in both forms (the header holds today's date, so the files
# are checked by reading them back), then read each result back.
wms_cli_case(ascii.write_longlat 0 SETUP ascii_longlat
  ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs_longlat.asc
  LOG "^Reading from \\.\\.\\. [^\n]*pubs\\.asc\nOutput to \\.\\.\\. [^\n]*ascii_pubs_longlat\\.asc\n10 POI entries written\n$"
  OUTPUT ${WMS_CLI_OUT}/ascii_pubs_longlat.asc)
wms_cli_case(ascii.write_grid 0 SETUP ascii_grid
  ARGS --asc-grid ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs_grid.asc
  LOG "^Reading from \\.\\.\\. [^\n]*pubs\\.asc\nOSGB output to \\.\\.\\. [^\n]*ascii_pubs_grid\\.asc\n10 POI entries written\n$"
  OUTPUT ${WMS_CLI_OUT}/ascii_pubs_grid.asc)
wms_cli_case(ascii.read_back_longlat 0 REQUIRES ascii_longlat
  ARGS --list ${WMS_CLI_OUT}/ascii_pubs_longlat.asc
  LOG "${WMS_LIST_HEAD}     1  -0\\.13456   51\\.51279 [^\n]*\"The Lamb and Flag\" \"33 Rose Street, Covent Garden\"\n${eight_rows}    10  -0\\.13378   51\\.51937 [^\n]*\"The Coach and Horses\" \"\"\n$")
# Grid references keep names only and are cut to the metre.
wms_cli_case(ascii.read_back_grid 0 REQUIRES ascii_grid
  ARGS --list ${WMS_CLI_OUT}/ascii_pubs_grid.asc
  LOG "${WMS_LIST_HEAD}     1  -0\\.1345[56]   51\\.5127[89] [^\n]*\"The Lamb and Flag\" \"\"\n${eight_rows_without_comment}    10  -0\\.1337[89]   51\\.5193[67] [^\n]*\"The Coach and Horses\" \"\"\n$")
wms_cli_case(ascii.to_csv 0
  ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs.csv
  LOG "^Reading from [^\n]*\nOutput to [^\n]*\n10 POI entries written\n$"
  OUTPUT ${WMS_CLI_OUT}/ascii_pubs.csv EXPECTED ${ascii_fixtures}/expected/pubs.csv)

# The small files: every angle form, grid references, the name forms.
wms_cli_listing(forms_listing forms.asc
  "     1  -0.12462   51.50073                                  -9999 -0.10000E+01    -1 \"Big Ben\" \"Westminster\""
  "     2  -0.12461   51.50072                                  -9999 -0.10000E+01    -1 \"Apostrophes\" \"\""
  "     3  -0.12461   51.50072                                  -9999 -0.10000E+01    -1 \"Colons\" \"\""
  "     4  -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"Degrees and minutes\" \"\""
  "     5  15.00000  -33.00000                                  -9999 -0.10000E+01    -1 \"Unquoted name, with a comma\" \"\"")
wms_cli_case(ascii.forms 0 ARGS --list ${ascii_fixtures}/forms.asc LOG "${forms_listing}")
wms_cli_case(ascii.grid_references 0 ARGS --list ${ascii_fixtures}/grid.asc
  LOG "${WMS_LIST_HEAD}     1  -0\\.1246[12]   51\\.5007[23] [^\n]*\"Big Ben\" \"\"\n     2  -1\\.82389   51\\.40990 [^\n]*\"Mill\" \"lower case\"\n     3 [^\n]*\"1-km square\" \"\"\n     4 [^\n]*\"Unquoted\" \"\"\n     5  -1\\.50000   51\\.50000 [^\n]*\"Position\" \"\"\n$")
wms_cli_listing(names_listing names.asc
  "     1  -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"Name\" \"\""
  "     2  -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"\" \"Blank name\""
  "     3  -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"Open quote\" \"\""
  "     4  -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"Name\" \"Unquoted comment\""
  "     5  -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"\" \"\"")
wms_cli_case(ascii.names 0 ARGS --list ${ascii_fixtures}/names.asc LOG "${names_listing}")

# Malformed lines: the report, a failing exit status, and nothing saved.
wms_cli_case(ascii.bad_reference 1
  ARGS ${ascii_fixtures}/bad_reference.asc ${WMS_CLI_OUT}/ascii_bad_reference.csv
  LOG "^Reading from \\.\\.\\. [^\n]*bad_reference\\.asc\n$"
  ERROR "^[^\n]*/bad_reference\\.asc:2: Error: SI 123 456\nInvalid OS reference -\nneeds 2 letters and an even number of digits\n$"
  OUTPUT ${WMS_CLI_OUT}/ascii_bad_reference.csv NO_OUTPUT)
wms_cli_case(ascii.no_comma 1 ARGS --list ${ascii_fixtures}/no_comma.asc
  LOG "^Reading from \\.\\.\\. [^\n]*no_comma\\.asc\n$"
  ERROR "^[^\n]*/no_comma\\.asc:2: Data Error: No comma separators\n\nIn record: -1\\.5 51\\.5 \"No commas\"\nCorrect format is: Longitude, Latitude, \"Name\"\n$")
# A missing name and a value out of range are reported and reading goes on; the
# run still ends with the data error status and lists nothing.
wms_cli_case(ascii.goes_on 1 ARGS --list ${ascii_fixtures}/goes_on.asc
  LOG "^Reading from \\.\\.\\. [^\n]*goes_on\\.asc\n$"
  ERROR "^[^\n]*/goes_on\\.asc:2: Data Error: Name missing\n\nIn record: -1\\.5, 51\\.5,\nCorrect format is: Longitude, Latitude, \"Name\"\n[^\n]*/goes_on\\.asc:3: Data Error: Longitude value out of range\n\nIn record: 200, 51\\.5, \"Out of range\"\nValid range is -180 to 180 degrees\n$")

# Through the overlay format: its bytes, the bitmap placed beside it, and the
# overlay written again as grid references and read back.
wms_cli_case(ascii.to_overlay 0 SETUP ascii_overlay
  ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs.ov2
  LOG "^Reading from [^\n]*\nOutput to \\.\\.\\. [^\n]*ascii_pubs\\.ov2\n10 POI entries written\n$"
  OUTPUT ${WMS_CLI_OUT}/ascii_pubs.ov2 EXPECTED ${ascii_fixtures}/expected/pubs.ov2
  ALSO_WRITES ${WMS_CLI_OUT}/ascii_pubs.bmp ${WMS_SYMBOL_BITMAP})
wms_cli_case(ascii.overlay_to_grid 0 REQUIRES ascii_overlay SETUP ascii_overlay_grid
  ARGS --asc-grid ${WMS_CLI_OUT}/ascii_pubs.ov2 ${WMS_CLI_OUT}/ascii_overlay_grid.asc
  LOG "^Reading from [^\n]*\nOSGB output to \\.\\.\\. [^\n]*ascii_overlay_grid\\.asc\n10 POI entries written\n$"
  OUTPUT ${WMS_CLI_OUT}/ascii_overlay_grid.asc)
wms_cli_case(ascii.overlay_grid_read_back 0 REQUIRES ascii_overlay_grid
  ARGS --list ${WMS_CLI_OUT}/ascii_overlay_grid.asc
  LOG "${WMS_LIST_HEAD}     1 [^\n]*\"The Lamb and Flag\" \"\"\n${eight_rows_without_comment}    10 [^\n]*\"The Coach and Horses\" \"\"\n$")
