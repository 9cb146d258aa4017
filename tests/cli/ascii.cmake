# TomTom ASCII (.asc): the bundled example converted both ways, the small files
# in tests/fixtures/ascii read, and the reports of malformed lines.
set(ascii_fixtures ${WMS_FIXTURES}/ascii)
# Rows 2 to 9 of the example's listing, with any comment and without one.
string(REPEAT "    [2-9]  [^\n]*\n" 8 eight_rows)
string(REPEAT "    [2-9]  [^\n]*\"\" \"ascii_[a-z_]+\" \"\"\n" 8 eight_rows_without_comment)

# ascii_write_and_read_back(NAME INPUT FORM LISTING [REQUIRES fixture]) writes the
# ten entries of INPUT to ascii_NAME.asc as FORM ("longlat" or "grid") in the case
# ascii.write_NAME, then lists that file in ascii.read_back_NAME, whose standard
# output must match LISTING. The header holds today's date, so the written file is
# checked by reading it back.
function(ascii_write_and_read_back name input form listing)
  cmake_parse_arguments(WRITE "" "REQUIRES" "" ${ARGN})
  set(output ${WMS_CLI_OUT}/ascii_${name}.asc)
  get_filename_component(input_name "${input}" NAME)
  wms_cli_literal(input_name "${input_name}")
  if(form STREQUAL "grid")
    set(options --asc-grid)
    set(output_line "OSGB output to")
  else()
    set(options "")
    set(output_line "Output to")
  endif()
  set(requires "")
  if(WRITE_REQUIRES)
    set(requires REQUIRES ${WRITE_REQUIRES})
  endif()
  wms_cli_case(ascii.write_${name} 0 SETUP ascii_${name} ${requires}
    ARGS ${options} ${input} ${output}
    LOG "^Reading from \\.\\.\\. [^\n]*/${input_name}\n${output_line} \\.\\.\\. [^\n]*/ascii_${name}\\.asc\n10 POI entries written\n$"
    OUTPUT ${output})
  wms_cli_case(ascii.read_back_${name} 0 REQUIRES ascii_${name} ARGS --list ${output} LOG "${listing}")
endfunction()

# The example written in both forms and read back. Grid references keep names
# only and are cut to the metre.
ascii_write_and_read_back(longlat ${WMS_EXAMPLES}/pubs.asc longlat
  "${WMS_LIST_HEAD}    1   -0\\.13456   51\\.51279 [^\n]*\"The Lamb and Flag\" \"33 Rose Street, Covent Garden\" \"ascii_longlat\" \"\"\n${eight_rows}   10   -0\\.1337[78]   51\\.51937 [^\n]*\"The Coach and Horses\" \"\" \"ascii_longlat\" \"\"\n$")
ascii_write_and_read_back(grid ${WMS_EXAMPLES}/pubs.asc grid
  "${WMS_LIST_HEAD}    1   -0\\.1345[56]   51\\.5127[89] [^\n]*\"The Lamb and Flag\" \"\" \"ascii_grid\" \"\"\n${eight_rows_without_comment}   10   -0\\.1337[789]   51\\.5193[67] [^\n]*\"The Coach and Horses\" \"\" \"ascii_grid\" \"\"\n$")
wms_cli_case(ascii.to_csv 0
  ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs.csv
  LOG "^Reading from [^\n]*\nOutput to [^\n]*\n10 POI entries written\n$"
  OUTPUT ${WMS_CLI_OUT}/ascii_pubs.csv EXPECTED ${ascii_fixtures}/expected/pubs.csv)

# The small files: every angle form, grid references, the name forms.
wms_cli_listing(forms_listing forms.asc
  "    1   -0.12462   51.50073                                  -9999 -0.10000E+01    -1 \"Big Ben\" \"Westminster\" \"forms\" \"\""
  "    2   -0.12461   51.50072                                  -9999 -0.10000E+01    -1 \"Apostrophes\" \"\" \"forms\" \"\""
  "    3   -0.12461   51.50072                                  -9999 -0.10000E+01    -1 \"Colons\" \"\" \"forms\" \"\""
  "    4   -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"Degrees and minutes\" \"\" \"forms\" \"\""
  "    5   15.00000  -33.00000                                  -9999 -0.10000E+01    -1 \"Unquoted name, with a comma\" \"\" \"forms\" \"\"")
wms_cli_case(ascii.forms 0 ARGS --list ${ascii_fixtures}/forms.asc LOG "${forms_listing}")
wms_cli_case(ascii.grid_references 0 ARGS --list ${ascii_fixtures}/grid.asc
  LOG "${WMS_LIST_HEAD}    1   -0\\.1246[12]   51\\.5007[23] [^\n]*\"Big Ben\" \"\" \"grid\" \"\"\n    2   -1\\.82389   51\\.4099[01] [^\n]*\"Mill\" \"lower case\" \"grid\" \"\"\n    3  [^\n]*\"1-km square\" \"\" \"grid\" \"\"\n    4  [^\n]*\"Unquoted\" \"\" \"grid\" \"\"\n    5   -1\\.50000   51\\.50000 [^\n]*\"Position\" \"\" \"grid\" \"\"\n$")
wms_cli_listing(names_listing names.asc
  "    1   -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"Name\" \"\" \"names\" \"\""
  "    2   -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"\" \"Blank name\" \"names\" \"\""
  "    3   -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"Open quote\" \"\" \"names\" \"\""
  "    4   -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"Name\" \"Unquoted comment\" \"names\" \"\""
  "    5   -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"\" \"\" \"names\" \"\"")
wms_cli_case(ascii.names 0 ARGS --list ${ascii_fixtures}/names.asc LOG "${names_listing}")

# Malformed lines: the report, a failing exit status, and nothing saved.
wms_cli_refused(ascii.bad_reference 1 ${ascii_fixtures}/bad_reference.asc
  OUTPUT ${WMS_CLI_OUT}/ascii_bad_reference.csv
  ERROR "^[^\n]*/bad_reference\\.asc:2: Error: SI 123 456\nInvalid OS reference -\nneeds 2 letters and an even number of digits\n$")
wms_cli_refused(ascii.no_comma 1 ${ascii_fixtures}/no_comma.asc
  ERROR "^[^\n]*/no_comma\\.asc:2: Data Error: No comma separators\n\nIn record: -1\\.5 51\\.5 \"No commas\"\nCorrect format is: Longitude, Latitude, \"Name\"\n$")
# A missing name and a value out of range are reported and reading goes on; the
# run still ends with the data error status and lists nothing.
wms_cli_refused(ascii.goes_on 1 ${ascii_fixtures}/goes_on.asc
  ERROR "^[^\n]*/goes_on\\.asc:2: Data Error: Name missing\n\nIn record: -1\\.5, 51\\.5,\nCorrect format is: Longitude, Latitude, \"Name\"\n[^\n]*/goes_on\\.asc:3: Data Error: Longitude value out of range\n\nIn record: 200, 51\\.5, \"Out of range\"\nValid range is -180 to 180 degrees\n$")

# Through the overlay format: its bytes, the bitmap placed beside it, and the
# overlay written again as grid references and read back.
wms_cli_case(ascii.to_overlay 0 SETUP ascii_overlay
  ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/ascii_pubs.ov2
  LOG "^Reading from [^\n]*\nOutput to \\.\\.\\. [^\n]*ascii_pubs\\.ov2\n10 POI entries written\n$"
  OUTPUT ${WMS_CLI_OUT}/ascii_pubs.ov2 EXPECTED ${ascii_fixtures}/expected/pubs.ov2
  ALSO_WRITES ${WMS_CLI_OUT}/ascii_pubs.bmp ${WMS_SYMBOL_BITMAP})
ascii_write_and_read_back(overlay_grid ${WMS_CLI_OUT}/ascii_pubs.ov2 grid
  "${WMS_LIST_HEAD}    1  [^\n]*\"The Lamb and Flag\" \"\" \"ascii_overlay_grid\" \"\"\n${eight_rows_without_comment}   10  [^\n]*\"The Coach and Horses\" \"\" \"ascii_overlay_grid\" \"\"\n$"
  REQUIRES ascii_overlay)
