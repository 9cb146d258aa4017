# TomTom ASCII (.asc): the bundled example converted both ways, the small files
# in tests/fixtures/ascii read, and the reports of malformed lines.
set(WMS_ASCII_FIXTURES ${PROJECT_SOURCE_DIR}/tests/fixtures/ascii)

# One case: waymarkshift-convert with ARGS, passing when its output matches EXPECT;
# SETUP and REQUIRES name the test fixtures it makes or needs.
function(ascii_cli_case name)
  cmake_parse_arguments(PARSE_ARGV 1 CASE "" "EXPECT;SETUP;REQUIRES" "ARGS")
  add_test(NAME cli.ascii.${name} COMMAND ${WMS_CONVERT} ${CASE_ARGS})
  set_tests_properties(cli.ascii.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${CASE_EXPECT}")
  if(CASE_SETUP)
    set_tests_properties(cli.ascii.${name} PROPERTIES FIXTURES_SETUP ${CASE_SETUP})
  endif()
  if(CASE_REQUIRES)
    set_tests_properties(cli.ascii.${name} PROPERTIES FIXTURES_REQUIRED ${CASE_REQUIRES})
  endif()
endfunction()

# Write the example in both forms, then read each result back.
ascii_cli_case(write_longlat SETUP ascii_longlat
  ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs_longlat.asc
  EXPECT "\nOutput to \\.\\.\\. [^\n]*ascii_pubs_longlat\\.asc\n10 POI entries written\n$")
ascii_cli_case(write_grid SETUP ascii_grid
  ARGS --asc-grid ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs_grid.asc
  EXPECT "\nOSGB output to \\.\\.\\. [^\n]*ascii_pubs_grid\\.asc\n10 POI entries written\n$")
ascii_cli_case(read_back_longlat REQUIRES ascii_longlat
  ARGS --list ${WMS_CLI_OUT}/ascii_pubs_longlat.asc
  EXPECT "  -0\\.13456   51\\.51279 [^\n]*\"The Lamb and Flag\" \"33 Rose Street, Covent Garden\".*\n    10  -0\\.1337[78]   51\\.51937 [^\n]*\"The Coach and Horses\" \"\"\n$")
# Grid references keep names only and are cut to the metre.
ascii_cli_case(read_back_grid REQUIRES ascii_grid
  ARGS --list ${WMS_CLI_OUT}/ascii_pubs_grid.asc
  EXPECT "  -0\\.1345[56]   51\\.5127[89] [^\n]*\"The Lamb and Flag\" \"\".*\n    10  -0\\.1337[789]   51\\.5193[67] [^\n]*\"The Coach and Horses\" \"\"\n$")
ascii_cli_case(to_csv
  ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs.csv
  EXPECT "\n10 POI entries written\n$")

# The small files: every angle form, grid references, the name forms.
ascii_cli_case(forms ARGS --list ${WMS_ASCII_FIXTURES}/forms.asc
  EXPECT "\"Apostrophes\".*\n     3  -0\\.12461   51\\.50072 [^\n]*\"Colons\".*\n     5  15\\.00000  -33\\.00000 [^\n]*\"Unquoted name, with a comma\" \"\"\n$")
ascii_cli_case(grid_references ARGS --list ${WMS_ASCII_FIXTURES}/grid.asc
  EXPECT "\n     2  -1\\.82389   51\\.4099[01] [^\n]*\"Mill\" \"lower case\".*\n     5  -1\\.50000   51\\.50000 [^\n]*\"Position\" \"\"\n$")
ascii_cli_case(names ARGS --list ${WMS_ASCII_FIXTURES}/names.asc
  EXPECT "\"Name\" \"\"\n[^\n]*\"\" \"Blank name\"\n[^\n]*\"Open quote\" \"\"\n[^\n]*\"Name\" \"Unquoted comment\"\n[^\n]*\"\" \"\"\n$")

# Malformed lines: the report, and a failing exit status.
ascii_cli_case(bad_reference
  ARGS ${WMS_ASCII_FIXTURES}/bad_reference.asc ${WMS_CLI_OUT}/ascii_bad_reference.csv
  EXPECT "Error: SI 123 456\nInvalid OS reference -\nneeds 2 letters and an even number of digits")
add_test(NAME cli.ascii.bad_reference_status
  COMMAND ${WMS_CONVERT} ${WMS_ASCII_FIXTURES}/bad_reference.asc ${WMS_CLI_OUT}/ascii_bad_reference.csv)
set_tests_properties(cli.ascii.bad_reference_status PROPERTIES WILL_FAIL TRUE)
ascii_cli_case(no_comma ARGS --list ${WMS_ASCII_FIXTURES}/no_comma.asc
  EXPECT "Data Error: No comma separators\n\nIn record: -1\\.5 51\\.5 \"No commas\"\nCorrect format is: Longitude, Latitude, \"Name\"")
# A missing name and a value out of range are reported and reading goes on.
ascii_cli_case(goes_on ARGS --list ${WMS_ASCII_FIXTURES}/goes_on.asc
  EXPECT "Data Error: Name missing.*Data Error: Longitude value out of range\n\nIn record: 200, 51\\.5, \"Out of range\"\nValid range is -180 to 180 degrees")

# Through the overlay format, once its reader and writer are built.
if(EXISTS ${PROJECT_SOURCE_DIR}/formats/overlay.cpp)
  ascii_cli_case(to_overlay SETUP ascii_overlay
    ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs.ov2
    EXPECT "\n10 POI entries written\n$")
  ascii_cli_case(overlay_to_grid REQUIRES ascii_overlay SETUP ascii_overlay_grid
    ARGS --asc-grid ${WMS_CLI_OUT}/ascii_pubs.ov2 ${WMS_CLI_OUT}/ascii_overlay_grid.asc
    EXPECT "\nOSGB output to \\.\\.\\. [^\n]*ascii_overlay_grid\\.asc\n10 POI entries written\n$")
  ascii_cli_case(overlay_grid_read_back REQUIRES ascii_overlay_grid
    ARGS --list ${WMS_CLI_OUT}/ascii_overlay_grid.asc
    EXPECT "\"The Lamb and Flag\" \"\".*\n    10 [^\n]*\"The Coach and Horses\" \"\"\n$")
endif()
