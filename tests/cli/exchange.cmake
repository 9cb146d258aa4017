# GPX, KML and CSV end to end: the exit status of a run that left something out,
# a malformed XML file, and an unknown code page.
set(WMS_EXCHANGE_OUT ${WMS_CLI_OUT}/exchange)
file(MAKE_DIRECTORY ${WMS_EXCHANGE_OUT})

# Route and track points are left out and said so: saved, with status 4.
wms_cli_case(exchange.gpx_to_kml 4
  ARGS ${WMS_FIXTURES}/gpx/waypoints.gpx ${WMS_EXCHANGE_OUT}/waypoints.kml
  LOG "^Reading from \\.\\.\\. [^\n]*waypoints\\.gpx\n3 route and track points ignored\nOutput to \\.\\.\\. [^\n]*\n3 POI entries written\n$"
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
