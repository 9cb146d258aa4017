# Where the converter's output goes: the columns of --list, standard output that
# closes early, and targets that are no regular file.
set(WMS_OUTPUT_OUT ${WMS_CLI_OUT}/output)
file(MAKE_DIRECTORY ${WMS_OUTPUT_OUT})

# A longitude that fills its ten characters stays apart from the entry's number.
wms_cli_listing(far_west_listing far_west.asc
  "    1 -178.65132   51.50000                                  -9999 -0.10000E+01    -1 \"Far west\" \"\" \"far_west\" \"\""
  "    2 -100.00000  -89.99999                                  -9999 -0.10000E+01    -1 \"Hundred west\" \"\" \"far_west\" \"\""
  "    3  179.50000   -9.50000                                  -9999 -0.10000E+01    -1 \"Far east\" \"\" \"far_west\" \"\"")
wms_cli_case(output.list_columns 0 ARGS --list ${WMS_FIXTURES}/ascii/far_west.asc LOG "${far_west_listing}")

# Standard output closed early (--list into head): the run ends with status 3
# and says why, rather than being ended by SIGPIPE (status 141 in the shell).
# The listing (400 copies of the pubs, about 500 KB) is more than a pipe holds.
add_test(NAME cli.output.list_into_closed_pipe
  COMMAND bash -c [[
    inputs=(); for i in $(seq 400); do inputs+=("$1"); done
    "$0" --list --max-entries 4000 "${inputs[@]}" 2>"$2" | head -n 1 >/dev/null
    status=${PIPESTATUS[0]}
    [ "$status" = 3 ] || { echo "exit status $status, expected 3"; cat "$2"; exit 1; }
    [ "$(cat "$2")" = "waymarkshift-convert: cannot write to standard output: Broken pipe" ] ||
      { echo "standard error:"; cat "$2"; exit 1; }
  ]] ${WMS_CONVERT} ${WMS_EXAMPLES}/pubs.asc ${WMS_OUTPUT_OUT}/closed_pipe.err)

# A named pipe or a link to a device is no file to replace: the message says what
# it is (status 3), and it stays as it was.
add_test(NAME cli.output.make_targets
  COMMAND sh -c "cd \"$0\" && rm -f pipe.ov2 null.ov2 && mkfifo pipe.ov2 && ln -s /dev/null null.ov2"
          ${WMS_OUTPUT_OUT})
set_tests_properties(cli.output.make_targets PROPERTIES FIXTURES_SETUP output_targets)
wms_cli_case(output.to_fifo 3 ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_OUTPUT_OUT}/pipe.ov2
  LOG "^Reading from [^\n]*\nOutput to \\.\\.\\. [^\n]*pipe\\.ov2\n$"
  ERROR "^File Error: Cannot replace [^\n]*/pipe\\.ov2\nIt is a named pipe \\(FIFO\\), not a regular file: [^\n]*\n$"
  REQUIRES output_targets)
wms_cli_case(output.to_device_link 3 ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_OUTPUT_OUT}/null.ov2
  LOG "^Reading from [^\n]*\nOutput to \\.\\.\\. [^\n]*null\\.ov2\n$"
  ERROR "^File Error: Cannot replace [^\n]*/null\\.ov2\nIt is a symbolic link to \"/dev/null\", a device, not a regular file: [^\n]*\n$"
  REQUIRES output_targets)
