# Changes on the way, end to end: what a writer had to replace or cut, and what
# a reader cut, is said in the log and ends the run with status 4; a value the
# output cannot hold is a data error (status 1) that shows it as the file gave
# it; a waypoint known only by its identifier keeps it.
set(WMS_CHANGES_OUT ${WMS_CLI_OUT}/changes)
file(MAKE_DIRECTORY ${WMS_CHANGES_OUT})

# A double quote inside a quoted text becomes an apostrophe, and the log says so.
foreach(extension IN ITEMS csv asc mxf tab)
  set(expected "")
  if(extension STREQUAL "csv")
    set(expected EXPECTED ${WMS_FIXTURES}/marks/expected/quoted_names.csv)
  endif()
  wms_cli_case(changes.quote_in_${extension} 4
    ARGS ${WMS_FIXTURES}/marks/quoted_names.mxf ${WMS_CHANGES_OUT}/quoted.${extension}
    LOG "^Reading from [^\n]*\nOutput to [^\n]*\n2 POI entries written\n1 entries changed to fit the \\.${extension} file\n$"
    OUTPUT ${WMS_CHANGES_OUT}/quoted.${extension} ${expected})
endforeach()
# The overlay holds a quote as it is: nothing changed.
wms_cli_case(changes.quote_in_ov2 0 ARGS ${WMS_FIXTURES}/marks/quoted_names.mxf ${WMS_CHANGES_OUT}/quoted.ov2
  LOG "^Reading from [^\n]*\nOutput to [^\n]*\n2 POI entries written\n$"
  OUTPUT ${WMS_CHANGES_OUT}/quoted.ov2 ALSO_WRITES ${WMS_CHANGES_OUT}/quoted.bmp ${WMS_SYMBOL_BITMAP})

# Texts longer than their fields are cut on reading and said; a waypoint file
# keeps 39 characters of a name, which its writer says too.
wms_cli_case(changes.long_texts_read 4 ARGS ${WMS_FIXTURES}/ascii/long_texts.asc ${WMS_CHANGES_OUT}/long.ov2
  LOG "^Reading from [^\n]*\n1 entries with a name or comment cut to 128 bytes\nOutput to [^\n]*\n2 POI entries written\n$"
  OUTPUT ${WMS_CHANGES_OUT}/long.ov2 ALSO_WRITES ${WMS_CHANGES_OUT}/long.bmp ${WMS_SYMBOL_BITMAP})
wms_cli_case(changes.long_names_to_wpt 4 ARGS ${WMS_FIXTURES}/ascii/long_texts.asc ${WMS_CHANGES_OUT}/long.wpt
  LOG "^Reading from [^\n]*\n1 entries with a name or comment cut to 128 bytes\nOutput to [^\n]*\n2 POI entries written\n2 entries with a name cut to 39 characters\n$"
  OUTPUT ${WMS_CHANGES_OUT}/long.wpt)

# A comment the format never writes is never changed on the way: an overlay and
# a waypoint file take the entry's name alone; an .asc file writes the comment,
# which the code page changes.
foreach(extension IN ITEMS ov2 wpt)
  set(bitmap "")
  if(extension STREQUAL "ov2")
    set(bitmap ALSO_WRITES ${WMS_CHANGES_OUT}/comment.bmp ${WMS_SYMBOL_BITMAP})
  endif()
  wms_cli_case(changes.comment_not_written_${extension} 0
    ARGS ${WMS_FIXTURES}/gpx/accented_comment.gpx ${WMS_CHANGES_OUT}/comment.${extension}
    LOG "^Reading from [^\n]*\nOutput to [^\n]*\n1 POI entries written\n$"
    OUTPUT ${WMS_CHANGES_OUT}/comment.${extension} ${bitmap})
endforeach()
wms_cli_case(changes.comment_written_asc 4
  ARGS ${WMS_FIXTURES}/gpx/accented_comment.gpx ${WMS_CHANGES_OUT}/comment.asc
  LOG "^Reading from [^\n]*\nOutput to [^\n]*\n1 POI entries written\n1 entries changed to fit WINDOWS-1252\n$"
  OUTPUT ${WMS_CHANGES_OUT}/comment.asc)

# A value out of range is a data error naming the entry and the value as the
# file gave it (a single-precision value would show -10000); nothing is written.
wms_cli_case(changes.out_of_range 1 ARGS ${WMS_FIXTURES}/marks/out_of_range.mxf ${WMS_CHANGES_OUT}/far.gpx
  LOG "^Reading from [^\n]*\nOutput to [^\n]*far\\.gpx\n$"
  ERROR "^Data Error: Cannot save [^\n]*/far\\.gpx\nEntry 2 \"Far\": longitude -9999\\.99999 is outside -180 to 180\\.\nNothing was written\\.\n$"
  OUTPUT ${WMS_CHANGES_OUT}/far.gpx NO_OUTPUT)

# A waypoint whose only name is its identifier: the overlay, which has no
# identifier field, takes the identifier as the name.
wms_cli_case(changes.ident_as_name 0 ARGS ${WMS_FIXTURES}/waypoints/ident_only.wpt ${WMS_CHANGES_OUT}/ident_only.ov2
  LOG "^Reading from [^\n]*\nOutput to [^\n]*\n2 POI entries written\n$"
  OUTPUT ${WMS_CHANGES_OUT}/ident_only.ov2 EXPECTED ${WMS_FIXTURES}/waypoints/expected/ident_only.ov2
  ALSO_WRITES ${WMS_CHANGES_OUT}/ident_only.bmp ${WMS_SYMBOL_BITMAP})
