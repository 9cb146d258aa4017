# End-to-end cases of the table's limit (--max-entries), indexed overlays
# (--ov2-index) and the answers given before any parsing (--version).
set(WMS_LARGE_OUT ${WMS_CLI_OUT}/large)
file(MAKE_DIRECTORY ${WMS_LARGE_OUT})

wms_cli_case(large.version_alone 0 ARGS --version LOG "^Waymarkshift version [^\n]+\n$")

# A limit below the file's ten entries: the box names it, exit 1, nothing saved.
wms_cli_case(large.limit_named 1 ARGS --max-entries 4 ${WMS_EXAMPLES}/pubs.asc ${WMS_LARGE_OUT}/four.ov2
  LOG "^Reading from \\.\\.\\. [^\n]*pubs\\.asc\n$"
  ERROR "^Storage limit: Too many POI entries in file\\.\nMaximum is     4\n$"
  OUTPUT ${WMS_LARGE_OUT}/four.ov2 NO_OUTPUT)
wms_cli_case(large.limit_out_of_range 2 ARGS --max-entries 0 ${WMS_EXAMPLES}/pubs.asc ${WMS_LARGE_OUT}/zero.ov2
  ERROR "--max-entries must be a whole number from 1 to 10000000"
  OUTPUT ${WMS_LARGE_OUT}/zero.ov2 NO_OUTPUT)

# The largest limit takes no more memory than the entries read; an indexed
# overlay of the pubs, then the same file re-indexed: the index of the input is
# dropped on reading and the new one is the same.
wms_cli_case(large.indexed 0 ARGS --max-entries 10000000 --ov2-index ${WMS_EXAMPLES}/pubs.asc
  ${WMS_LARGE_OUT}/pubs_indexed.ov2
  LOG "\n10 POI entries written\n$" OUTPUT ${WMS_LARGE_OUT}/pubs_indexed.ov2 SETUP large_indexed)
wms_cli_case(large.reindexed 0 ARGS --ov2-index ${WMS_LARGE_OUT}/pubs_indexed.ov2 ${WMS_LARGE_OUT}/pubs_reindexed.ov2
  LOG "\n10 POI entries written\n$"
  OUTPUT ${WMS_LARGE_OUT}/pubs_reindexed.ov2 EXPECTED ${WMS_LARGE_OUT}/pubs_indexed.ov2 REQUIRES large_indexed)
# Without the option the index is gone and the entries stay.
wms_cli_case(large.unindexed 0 ARGS ${WMS_LARGE_OUT}/pubs_indexed.ov2 ${WMS_LARGE_OUT}/pubs_plain.ov2
  LOG "\n10 POI entries written\n$" OUTPUT ${WMS_LARGE_OUT}/pubs_plain.ov2 REQUIRES large_indexed)
