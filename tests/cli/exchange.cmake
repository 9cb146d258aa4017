# GPX, KML and CSV end to end: the exit status of a run that left something out,
# a malformed XML file, and an unknown code page.
set(WMS_EXCHANGE_OUT ${WMS_CLI_OUT}/exchange)
file(MAKE_DIRECTORY ${WMS_EXCHANGE_OUT})

# Route and track points are left out and said so: saved, with status 4.
wms_cli_case(exchange.gpx_to_kml 4
  ARGS ${WMS_FIXTURES}/gpx/waypoints.gpx ${WMS_EXCHANGE_OUT}/waypoints.kml
  LOG "^Reading from \\.\\.\\. [^\n]*waypoints\\.gpx\n3 route and track points ignored\n1 altitudes rounded to whole metres\nOutput to \\.\\.\\. [^\n]*\n3 POI entries written\n$"
  OUTPUT ${WMS_EXCHANGE_OUT}/waypoints.kml)
wms_cli_case(exchange.csv_columns_to_gpx 0
  ARGS ${WMS_FIXTURES}/csv/semicolon.csv ${WMS_EXCHANGE_OUT}/semicolon.gpx
  LOG "2 POI entries written\n$"
  OUTPUT ${WMS_EXCHANGE_OUT}/semicolon.gpx)
wms_cli_refused(exchange.malformed_gpx 1 ${WMS_FIXTURES}/gpx/malformed.gpx
  OUTPUT ${WMS_EXCHANGE_OUT}/malformed.ov2
  ERROR "Malformed XML: mismatched tag at line 4, column 41\n\nIn record: <wpt lat=\"50\\.6\" lon=\"-1\\.9\"><name>Cut</nam>\nReading: GPX 1\\.1 or 1\\.0 file")
wms_cli_case(exchange.unknown_codepage 2
  ARGS --codepage NO-SUCH-PAGE ${WMS_FIXTURES}/gpx/waypoints.gpx ${WMS_EXCHANGE_OUT}/never.ov2
  ERROR "unknown --codepage \"NO-SUCH-PAGE\""
  OUTPUT ${WMS_EXCHANGE_OUT}/never.ov2 NO_OUTPUT)

# CSV files as other programs write them: old Mac line ends, a value holding the
# separator unquoted, a stray byte that is not UTF-8, and UTF-16 text.
wms_cli_listing(WMS_MAC_CSV_LIST mac_line_ends.csv
  "    1   -0.12462   51.50073                                  -9999 -0.10000E+01    -1 \"Big Ben\" \"\" \"\" \"\""
  "    2   -1.50000   51.50000                                  -9999 -0.10000E+01    -1 \"Mill\" \"\" \"\" \"\"")
wms_cli_case(exchange.csv_mac_line_ends 0 ARGS --list ${WMS_FIXTURES}/csv/mac_line_ends.csv LOG "${WMS_MAC_CSV_LIST}")
wms_cli_refused(exchange.csv_extra_values 1 ${WMS_FIXTURES}/csv/extra_values.csv
  OUTPUT ${WMS_EXCHANGE_OUT}/extra_values.gpx
  ERROR "^[^\n]*/extra_values\\.csv:3: Data Error: Record with 5 values under a header of 3 columns\n\nIn record: A,51,5,-0,1\n")
wms_cli_refused(exchange.poi_loader_fifth_value 1 ${WMS_FIXTURES}/csv/poi_loader_fifth_value.csv
  OUTPUT ${WMS_EXCHANGE_OUT}/poi_loader_fifth_value.gpx
  ERROR "^[^\n]*/poi_loader_fifth_value\\.csv:2: Data Error: Record with 5 values in a file without a header\n\nIn record: -0\\.12,51\\.5,\"Camera@30\",\"Mobile\",\"Tuesdays\"\n")
wms_cli_case(exchange.csv_stray_byte 4
  ARGS ${WMS_FIXTURES}/csv/stray_byte.csv ${WMS_EXCHANGE_OUT}/stray_byte.gpx
  LOG "^Reading from [^\n]*\nLine 3 is not UTF-8: the file's texts are read in the code page WINDOWS-1252\nOutput to [^\n]*\n3 POI entries written\n$"
  OUTPUT ${WMS_EXCHANGE_OUT}/stray_byte.gpx)
wms_cli_refused(exchange.csv_utf16 3 ${WMS_FIXTURES}/csv/utf16.csv OUTPUT ${WMS_EXCHANGE_OUT}/utf16.gpx
  ERROR "^File Error: Cannot read [^\n]*utf16\\.csv\nThe file is UTF-16 \\(little-endian\\) text\\. Save it as 8-bit text")

# A CSV file read through a pipe or a FIFO is read once, to its end. The shell
# prints the converter's status after its output.
add_test(NAME cli.exchange.csv_through_pipe
  COMMAND sh -c "ln -sf /dev/stdin \"$2/stdin.csv\" && cat \"$1\" | \"$0\" --list \"$2/stdin.csv\"; echo \"status $?\""
          ${WMS_CONVERT} ${WMS_FIXTURES}/csv/mac_line_ends.csv ${WMS_EXCHANGE_OUT})
add_test(NAME cli.exchange.csv_through_fifo
  COMMAND sh -c "rm -f \"$2/fifo.csv\" && mkfifo \"$2/fifo.csv\" && { cat \"$1\" > \"$2/fifo.csv\" & } && \"$0\" --list \"$2/fifo.csv\"; echo \"status $?\""
          ${WMS_CONVERT} ${WMS_FIXTURES}/csv/mac_line_ends.csv ${WMS_EXCHANGE_OUT})
string(REGEX REPLACE "\\$$" "status 0\n$" WMS_MAC_CSV_PIPED "${WMS_MAC_CSV_LIST}")
string(REPLACE "mac_line_ends\\.csv" "(stdin|fifo)\\.csv" WMS_MAC_CSV_PIPED "${WMS_MAC_CSV_PIPED}")
set_tests_properties(cli.exchange.csv_through_pipe cli.exchange.csv_through_fifo PROPERTIES
  PASS_REGULAR_EXPRESSION "${WMS_MAC_CSV_PIPED}" TIMEOUT 30)

# A KML Point without coordinates leaves its placemark out, counted; the others are saved.
wms_cli_case(exchange.kml_empty_points 4
  ARGS ${WMS_FIXTURES}/kml/empty_points.kml ${WMS_EXCHANGE_OUT}/empty_points.gpx
  LOG "^Reading from [^\n]*\n3 placemarks without a point ignored\nOutput to [^\n]*\n2 POI entries written\n$"
  OUTPUT ${WMS_EXCHANGE_OUT}/empty_points.gpx)

# GPX times the table cannot hold are left out and said; a date that does not
# exist is a data error naming its line; decimals of an elevation are said.
wms_cli_listing(WMS_FAR_TIMES_LIST far_times.gpx
  "    1   -0.12500   51.50000                                     13 -0.10000E+01    -1 \"No fix yet\" \"\" \"\" \"\""
  "    2   -0.20000   51.60000                                  -9999 -0.10000E+01    -1 \"Far ahead\" \"\" \"\" \"\""
  "    3   -0.30000   51.70000            01-MAR-03 12:00:00       35 -0.10000E+01    -1 \"Spring\" \"\" \"\" \"\"")
string(REPLACE "${WMS_LIST_HEADING}" "2 times outside the years 1980 to 2079 left out\n1 altitudes rounded to whole metres\n${WMS_LIST_HEADING}"
  WMS_FAR_TIMES_LIST "${WMS_FAR_TIMES_LIST}")
wms_cli_case(exchange.gpx_far_times 4 ARGS --list ${WMS_FIXTURES}/gpx/far_times.gpx LOG "${WMS_FAR_TIMES_LIST}")
wms_cli_refused(exchange.gpx_impossible_date 1 ${WMS_FIXTURES}/gpx/impossible_date.gpx
  OUTPUT ${WMS_EXCHANGE_OUT}/impossible_date.kml
  ERROR "Data Error: No such date or time: 2003-02-31T12:00:00Z at line 6, column [0-9]+\n\nIn record: <time>2003-02-31T12:00:00Z</time>\n")

# A character XML cannot hold (U+FFFF) is written as "?" and said; the file reads back.
foreach(format gpx kml)
  wms_cli_case(exchange.noncharacter_to_${format} 4
    ARGS ${WMS_FIXTURES}/csv/noncharacter.csv ${WMS_EXCHANGE_OUT}/noncharacter.${format}
    LOG "^Reading from [^\n]*\nOutput to [^\n]*\n2 POI entries written\n1 entries changed to fit the \\.${format} file\n$"
    OUTPUT ${WMS_EXCHANGE_OUT}/noncharacter.${format} SETUP noncharacter_${format})
  wms_cli_listing(WMS_NONCHARACTER_LIST noncharacter.${format}
    "    1   -0.10000   51.50000                                  -9999 -0.10000E+01    -1 \"Café ?\" \"\" \"\" \"\""
    "    2    1.00000   52.00000                                  -9999 -0.10000E+01    -1 \"Mill\" \"\" \"\" \"\"")
  wms_cli_case(exchange.noncharacter_${format}_read_back 0 ARGS --list ${WMS_EXCHANGE_OUT}/noncharacter.${format}
    LOG "${WMS_NONCHARACTER_LIST}" REQUIRES noncharacter_${format})
endforeach()

# An entity that no declaration resolves is a data error, also beside a DOCTYPE
# naming a DTD elsewhere (which is never fetched).
wms_cli_refused(exchange.gpx_doctype_entity 1 ${WMS_FIXTURES}/gpx/doctype_entity.gpx
  OUTPUT ${WMS_EXCHANGE_OUT}/doctype_entity.kml
  ERROR "Data Error: Malformed XML: undefined entity &eacute. at line 5, column 45\n\nIn record: <wpt lat=\"51\\.5098\" lon=\"-0\\.1357\"><name>Caf&eacute. Royal</name></wpt>\n")

# A date that does not exist, read from a device file, is not written to GPX
# (no reader would take the file): it is left out and said, and the file reads back.
wms_cli_case(exchange.impossible_date_to_gpx 4
  ARGS ${WMS_FIXTURES}/waypoints/impossible_date.wpt ${WMS_EXCHANGE_OUT}/impossible_date.gpx
  LOG "^Reading from [^\n]*\nOutput to [^\n]*\n2 POI entries written\n1 entries changed to fit the \\.gpx file\n$"
  OUTPUT ${WMS_EXCHANGE_OUT}/impossible_date.gpx SETUP impossible_date_gpx)
wms_cli_listing(WMS_IMPOSSIBLE_DATE_LIST impossible_date.gpx
  "    1   -0.12500   51.51667                                     35 -0.10000E+01    -1 \"Odd date\" \"\" \"impossible_date\" \"\""
  "    2   -0.12500   51.51667            14-JUN-03 16:06:00       35 -0.10000E+01    -1 \"Fine\" \"\" \"impossible_date\" \"\"")
wms_cli_case(exchange.impossible_date_gpx_read_back 0 ARGS --list ${WMS_EXCHANGE_OUT}/impossible_date.gpx
  LOG "${WMS_IMPOSSIBLE_DATE_LIST}" REQUIRES impossible_date_gpx)
