# Where the converter's output goes: the columns of --list, standard output that
# closes early, and targets that are no regular file.
set(WMS_OUTPUT_OUT ${WMS_CLI_OUT}/output)
file(MAKE_DIRECTORY ${WMS_OUTPUT_OUT})

# A longitude that fills its ten characters stays apart from the entry's number.
wms_cli_listing(far_west_listing far_west.asc
  "    1 -178.65132   51.50000                                  -9999 -0.10000E+01    -1 \"Far west\" \"\""
  "    2 -100.00000  -89.99999                                  -9999 -0.10000E+01    -1 \"Hundred west\" \"\""
  "    3  179.50000   -9.50000                                  -9999 -0.10000E+01    -1 \"Far east\" \"\"")
wms_cli_case(output.list_columns 0 ARGS --list ${WMS_FIXTURES}/ascii/far_west.asc LOG "${far_west_listing}")
