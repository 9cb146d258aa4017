# End-to-end cases of faults a hostile user found: runs that must not end as done
# after losing or misplacing data, and files that must be refused.
set(WMS_FAULTS_OUT ${WMS_CLI_OUT}/faults)
file(MAKE_DIRECTORY ${WMS_FAULTS_OUT})

# A path longer than the longest path the program holds is refused, never cut.
string(REPEAT "./" 2500 WMS_DOTS)
wms_cli_case(faults.long_input_path 3
  ARGS ${WMS_EXAMPLES}/${WMS_DOTS}pubs.asc ${WMS_FAULTS_OUT}/long_input.csv
  ERROR "^File Error: Cannot open [^\n]*/\\./\\./pubs\\.asc\nFile name too long\n$"
  OUTPUT ${WMS_FAULTS_OUT}/long_input.csv NO_OUTPUT)
wms_cli_case(faults.long_output_path 3
  ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_FAULTS_OUT}/${WMS_DOTS}long_output.csv
  LOG "^Reading from [^\n]*pubs\\.asc\n$"
  ERROR "^File Error: Cannot create [^\n]*/\\./\\./long_output\\.csv\nFile name too long\n$"
  OUTPUT ${WMS_FAULTS_OUT}/long_output.csv NO_OUTPUT)

# The extension comes from the file's own name; a name without one has none.
wms_cli_case(faults.dot_in_folder_only 2
  ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_FAULTS_OUT}/maps.ov2/london
  ERROR "no writer for the extension \"\" of [^\n]*/maps\\.ov2/london \\(--output-format chooses one\\)\n")
wms_cli_case(faults.no_extension 2
  ARGS ${WMS_EXAMPLES}/pubs.asc ov2table
  ERROR "no writer for the extension \"\" of ov2table \\(--output-format chooses one\\)\n"
  OUTPUT ov2table NO_OUTPUT)
wms_cli_case(faults.input_without_extension 2
  ARGS ${WMS_EXAMPLES}/london.ov2/pubs ${WMS_FAULTS_OUT}/x.csv
  ERROR "no reader for the extension \"\"")

# Old Mac line ends (a CR alone) are line ends; UTF-16 text is refused by name.
wms_cli_case(faults.mac_line_ends 0
  ARGS --list ${WMS_FIXTURES}/ascii/mac_line_ends.asc
  LOG "\n +1   -0\\.12462   51\\.50073 [^\n]*\"Big Ben\" \"Westminster\" \"mac_line_ends\" \"\"\n +2   -1\\.50000   51\\.50000 [^\n]*\"Mill\" \"\" \"mac_line_ends\" \"\"\n$")
wms_cli_refused(faults.utf16 3 ${WMS_FIXTURES}/waypoints/utf16.wpt OUTPUT ${WMS_FAULTS_OUT}/utf16.csv
  ERROR "^File Error: Cannot read [^\n]*utf16\\.wpt\nThe file is UTF-16 \\(little-endian\\) text\\. Save it as 8-bit text")

# A device is refused, not read for ever.
add_test(NAME cli.faults.make_device_link
  COMMAND ${CMAKE_COMMAND} -E create_symlink /dev/zero ${WMS_FAULTS_OUT}/zero.asc)
set_tests_properties(cli.faults.make_device_link PROPERTIES FIXTURES_SETUP faults_device)
wms_cli_refused(faults.device 3 ${WMS_FAULTS_OUT}/zero.asc OUTPUT ${WMS_FAULTS_OUT}/zero.csv REQUIRES faults_device
  ERROR "^File Error: Cannot open [^\n]*zero\\.asc\nThis is a device, not a file: only regular files and pipes are read\\.\n$")

# A number beyond every floating-point range is out of range: reported, and the record goes on.
wms_cli_refused(faults.beyond_float 1 ${WMS_FIXTURES}/ascii/beyond_float.asc
  OUTPUT ${WMS_FAULTS_OUT}/beyond_float.csv
  ERROR "^[^\n]*beyond_float\\.asc:1: Data Error: Latitude value out of range")

# Option values their field cannot hold, dates and times that do not exist.
wms_cli_case(faults.altitude_too_wide 2
  ARGS --garmin-altitude 1000000 ${WMS_EXAMPLES}/pubs.asc ${WMS_FAULTS_OUT}/wide.wpt
  ERROR "--garmin-altitude must be -9999 to 99999"
  OUTPUT ${WMS_FAULTS_OUT}/wide.wpt NO_OUTPUT)
wms_cli_case(faults.impossible_date_and_time 2
  ARGS --garmin-date 32-XYZ-99 --garmin-time 25:99:99 ${WMS_EXAMPLES}/pubs.asc ${WMS_FAULTS_OUT}/when.wpt
  ERROR "--garmin-date must be a date as DD-MMM-YY, such as 14-JUN-03"
  OUTPUT ${WMS_FAULTS_OUT}/when.wpt NO_OUTPUT)

# Output that cannot reach standard output ends the run with status 3 and a message.
add_test(NAME cli.faults.list_to_full_disk
  COMMAND sh -c "errors=$(\"$0\" --list \"$1\" 2>&1 >/dev/full); echo \"status $? $errors\""
          ${WMS_CONVERT} ${WMS_EXAMPLES}/pubs.asc)
set_tests_properties(cli.faults.list_to_full_disk PROPERTIES
  PASS_REGULAR_EXPRESSION "^status 3 waymarkshift-convert: cannot write to standard output: No space left on device\n$")
