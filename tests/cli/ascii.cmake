# TomTom ASCII (.asc): the bundled example converted both ways, the small files
# in tests/fixtures/ascii read, and the reports of malformed lines.
set(WMS_ASCII_FIXTURES ${PROJECT_SOURCE_DIR}/tests/fixtures/ascii)

# Write the example in both forms, then read each result back.
add_test(NAME cli.ascii.write_longlat
  COMMAND ${WMS_CONVERT} ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs_longlat.asc)
set_tests_properties(cli.ascii.write_longlat PROPERTIES
  FIXTURES_SETUP ascii_longlat
  PASS_REGULAR_EXPRESSION "\nOutput to \\.\\.\\. [^\n]*ascii_pubs_longlat\\.asc\n10 POI entries written")

add_test(NAME cli.ascii.write_grid
  COMMAND ${WMS_CONVERT} --asc-grid ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs_grid.asc)
set_tests_properties(cli.ascii.write_grid PROPERTIES
  FIXTURES_SETUP ascii_grid
  PASS_REGULAR_EXPRESSION "\nOSGB output to \\.\\.\\. [^\n]*ascii_pubs_grid\\.asc\n10 POI entries written")

add_test(NAME cli.ascii.read_back_longlat COMMAND ${WMS_CONVERT} --list ${WMS_CLI_OUT}/ascii_pubs_longlat.asc)
set_tests_properties(cli.ascii.read_back_longlat PROPERTIES
  FIXTURES_REQUIRED ascii_longlat
  PASS_REGULAR_EXPRESSION
  "  -0\\.13456   51\\.51279 [^\n]*\"The Lamb and Flag\" \"33 Rose Street, Covent Garden\".*\n    10  -0\\.13378   51\\.51937 [^\n]*\"The Coach and Horses\" \"\"\n$")

# Grid references keep names only and are cut to the metre.
add_test(NAME cli.ascii.read_back_grid COMMAND ${WMS_CONVERT} --list ${WMS_CLI_OUT}/ascii_pubs_grid.asc)
set_tests_properties(cli.ascii.read_back_grid PROPERTIES
  FIXTURES_REQUIRED ascii_grid
  PASS_REGULAR_EXPRESSION
  "  -0\\.1345[56]   51\\.5127[89] [^\n]*\"The Lamb and Flag\" \"\".*\n    10  -0\\.1337[89]   51\\.5193[67] [^\n]*\"The Coach and Horses\" \"\"\n$")

add_test(NAME cli.ascii.to_csv COMMAND ${WMS_CONVERT} ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs.csv)
set_tests_properties(cli.ascii.to_csv PROPERTIES PASS_REGULAR_EXPRESSION "\n10 POI entries written\n$")

# The small files: every angle form, grid references, the name forms.
add_test(NAME cli.ascii.forms COMMAND ${WMS_CONVERT} --list ${WMS_ASCII_FIXTURES}/forms.asc)
set_tests_properties(cli.ascii.forms PROPERTIES PASS_REGULAR_EXPRESSION
  "\"Apostrophes\".*\n     3  -0\\.12461   51\\.50072 [^\n]*\"Colons\".*\n     5  15\\.00000  -33\\.00000 [^\n]*\"Unquoted name, with a comma\" \"\"\n$")

add_test(NAME cli.ascii.grid_references COMMAND ${WMS_CONVERT} --list ${WMS_ASCII_FIXTURES}/grid.asc)
set_tests_properties(cli.ascii.grid_references PROPERTIES PASS_REGULAR_EXPRESSION
  "\n     2  -1\\.82389   51\\.40990 [^\n]*\"Mill\" \"lower case\".*\n     5  -1\\.50000   51\\.50000 [^\n]*\"Position\" \"\"\n$")

add_test(NAME cli.ascii.names COMMAND ${WMS_CONVERT} --list ${WMS_ASCII_FIXTURES}/names.asc)
set_tests_properties(cli.ascii.names PROPERTIES PASS_REGULAR_EXPRESSION
  "\"Name\" \"\"\n[^\n]*\"\" \"Blank name\"\n[^\n]*\"Open quote\" \"\"\n[^\n]*\"Name\" \"Unquoted comment\"\n[^\n]*\"\" \"\"\n$")

# Malformed lines: the report, and a failing exit status.
add_test(NAME cli.ascii.bad_reference
  COMMAND ${WMS_CONVERT} ${WMS_ASCII_FIXTURES}/bad_reference.asc ${WMS_CLI_OUT}/ascii_bad_reference.csv)
set_tests_properties(cli.ascii.bad_reference PROPERTIES PASS_REGULAR_EXPRESSION
  "Error: SI 123 456\nInvalid OS reference -\nneeds 2 letters and an even number of digits")

add_test(NAME cli.ascii.bad_reference_status
  COMMAND ${WMS_CONVERT} ${WMS_ASCII_FIXTURES}/bad_reference.asc ${WMS_CLI_OUT}/ascii_bad_reference.csv)
set_tests_properties(cli.ascii.bad_reference_status PROPERTIES WILL_FAIL TRUE)

add_test(NAME cli.ascii.no_comma COMMAND ${WMS_CONVERT} --list ${WMS_ASCII_FIXTURES}/no_comma.asc)
set_tests_properties(cli.ascii.no_comma PROPERTIES PASS_REGULAR_EXPRESSION
  "Data Error: No comma separators\n\nIn record: -1\\.5 51\\.5 \"No commas\"\nCorrect format is: Longitude, Latitude, \"Name\"")

# A missing name and a value out of range are reported and reading goes on.
add_test(NAME cli.ascii.goes_on COMMAND ${WMS_CONVERT} --list ${WMS_ASCII_FIXTURES}/goes_on.asc)
set_tests_properties(cli.ascii.goes_on PROPERTIES PASS_REGULAR_EXPRESSION
  "Data Error: Name missing.*Data Error: Longitude value out of range\n\nIn record: 200, 51\\.5, \"Out of range\"\nValid range is -180 to 180 degrees")

# Through the overlay format, once its reader and writer are built.
if(EXISTS ${PROJECT_SOURCE_DIR}/formats/overlay.cpp)
  add_test(NAME cli.ascii.to_overlay
    COMMAND ${WMS_CONVERT} ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs.ov2)
  set_tests_properties(cli.ascii.to_overlay PROPERTIES
    FIXTURES_SETUP ascii_overlay
    PASS_REGULAR_EXPRESSION "\n10 POI entries written\n$")

  add_test(NAME cli.ascii.overlay_to_grid
    COMMAND ${WMS_CONVERT} --asc-grid ${WMS_CLI_OUT}/ascii_pubs.ov2 ${WMS_CLI_OUT}/ascii_overlay_grid.asc)
  set_tests_properties(cli.ascii.overlay_to_grid PROPERTIES
    FIXTURES_REQUIRED ascii_overlay
    FIXTURES_SETUP ascii_overlay_grid
    PASS_REGULAR_EXPRESSION "\nOSGB output to \\.\\.\\. [^\n]*ascii_overlay_grid\\.asc\n10 POI entries written\n$")

  add_test(NAME cli.ascii.overlay_grid_read_back
    COMMAND ${WMS_CONVERT} --list ${WMS_CLI_OUT}/ascii_overlay_grid.asc)
  set_tests_properties(cli.ascii.overlay_grid_read_back PROPERTIES
    FIXTURES_REQUIRED ascii_overlay_grid
    PASS_REGULAR_EXPRESSION "\"The Lamb and Flag\" \"\".*\n    10 [^\n]*\"The Coach and Horses\" \"\"\n$")
endif()
