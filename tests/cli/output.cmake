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
