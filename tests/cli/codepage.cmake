# Code pages the 8-bit formats cannot hold their texts in are usage errors that
# say why, checked before anything is read; none of them crashes a run.
set(WMS_CODEPAGE_OUT ${WMS_CLI_OUT}/codepage)
file(MAKE_DIRECTORY ${WMS_CODEPAGE_OUT})

foreach(refused IN ITEMS
    "translit|WINDOWS-1252//TRANSLIT|carries an iconv suffix \\(such as //TRANSLIT or //IGNORE\\)"
    "ignore|WINDOWS-1252//IGNORE|carries an iconv suffix"
    "stateful|ISO-2022-JP|is a stateful encoding: its shift sequences cannot survive fields that are cut and padded by bytes"
    "wide|UTF-16|does not keep ASCII characters as one byte each")
  string(REPLACE "|" ";" refused "${refused}")
  list(GET refused 0 name)
  list(GET refused 1 page)
  list(GET refused 2 says)
  wms_cli_case(codepage.${name} 2
    ARGS --codepage ${page} ${WMS_FIXTURES}/gpx/waypoints.gpx ${WMS_CODEPAGE_OUT}/${name}.asc
    ERROR "^waymarkshift-convert: --codepage \"${page}\" ${says}[^\n]*\nRun with --help for usage\\.\n$"
    OUTPUT ${WMS_CODEPAGE_OUT}/${name}.asc NO_OUTPUT)
endforeach()
