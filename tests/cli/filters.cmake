# End-to-end cases of the filters: they run over the whole table after every
# input is read and before the save, in the order given, one log line each.

wms_cli_case(filters.sort_then_dedupe 0
  ARGS --list --sort lat --dedupe 5000 --dedupe-any-name ${WMS_EXAMPLES}/pubs.asc
  LOG "^Reading from [^\n]*\n--sort lat: 0 POI entries removed, 10 left\n--dedupe 5000 --dedupe-any-name: 4 POI entries removed, 6 left\n[^\n]*\n    1   -1\\.7979[78]   51\\.17868 [^\n]*\"The Red Lion, Amesbury\" \"\" \"pubs\" \"\"\n.*\n    6   -3\\.19110   55\\.94860 [^\n]*\"The Sheep Heid Inn\" [^\n]*\n$")

# Nothing left: the format's empty file is saved (the .asc header lines) and
# reads back to an empty table.
wms_cli_case(filters.nothing_left 0
  ARGS --within -33.5,151,10 ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/filters-none.asc
  LOG "^Reading from [^\n]*\n--within -33\\.5,151,10: 10 POI entries removed, none left\nOutput to [^\n]*\n0 POI entries written\n$"
  OUTPUT ${WMS_CLI_OUT}/filters-none.asc SETUP filters_none)
wms_cli_case(filters.nothing_left_read_back 0 REQUIRES filters_none
  ARGS --list ${WMS_CLI_OUT}/filters-none.asc
  LOG "^Reading from [^\n]*\n    #  longitude[^\n]*\n$")

# A bad value is a usage error found before anything is read or written.
wms_cli_case(filters.bad_box 2
  ARGS --bbox 52,0,50,1 ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/filters-bad.ov2
  ERROR "--bbox takes SOUTH,WEST,NORTH,EAST[^\n]*SOUTH not above NORTH"
  OUTPUT ${WMS_CLI_OUT}/filters-bad.ov2 NO_OUTPUT)

# Tables of more than the first block of 256 entries, written here as .asc files
# of numbered points: point i lies at latitude 89 - 0.59 i (north to south as i
# grows) and at a longitude spread over the whole circle, named "P<i>". Each
# filter's output is compared byte for byte with the overlay of the points it
# must keep, in the order it must keep them.
set(WMS_FILTERS_OUT ${WMS_CLI_OUT}/filters)
file(MAKE_DIRECTORY ${WMS_FILTERS_OUT})

# Hundredths as a decimal text: -1234 gives -12.34.
function(wms_hundredths var value)
  set(sign "")
  if(value LESS 0)
    set(sign "-")
    math(EXPR value "-(${value})")
  endif()
  math(EXPR whole "${value} / 100")
  math(EXPR part "${value} % 100")
  if(part LESS 10)
    set(part "0${part}")
  endif()
  set(${var} "${sign}${whole}.${part}" PARENT_SCOPE)
endfunction()

# The latitude and longitude of point i, in hundredths of a degree.
function(wms_filter_point i latitude longitude)
  math(EXPR lat "8900 - 59 * ${i}")
  math(EXPR lon "(${i} * 7919) % 35800 - 17900")
  set(${latitude} ${lat} PARENT_SCOPE)
  set(${longitude} ${lon} PARENT_SCOPE)
endfunction()

# Writes the points numbered in the list, in its order, as an .asc file.
function(wms_filter_input file)
  set(text "")
  foreach(i IN LISTS ARGN)
    wms_filter_point(${i} lat lon)
    wms_hundredths(lat_text ${lat})
    wms_hundredths(lon_text ${lon})
    string(APPEND text "${lon_text}, ${lat_text}, \"P${i}\"\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# wms_filter_case(NAME INPUT_LIST KEPT_LIST LOG_LINE ARGS...): converts the points
# of INPUT_LIST to an overlay with the filter options ARGS, and the points of
# KEPT_LIST without them, and requires the same bytes.
function(wms_filter_case name input kept log_line)
  set(dir ${WMS_FILTERS_OUT}/${name})
  file(MAKE_DIRECTORY ${dir})
  wms_filter_input(${dir}/input.asc ${${input}})
  wms_filter_input(${dir}/kept.asc ${${kept}})
  list(LENGTH ${kept} kept_count)
  wms_cli_literal(log_line "${log_line}")
  wms_cli_case(filters.${name}.expected 0 ARGS ${dir}/kept.asc ${dir}/expected.ov2
    LOG "\n${kept_count} POI entries written\n$" OUTPUT ${dir}/expected.ov2 SETUP filters_${name})
  wms_cli_case(filters.${name} 0 ARGS ${ARGN} ${dir}/input.asc ${dir}/filtered.ov2
    LOG "^Reading from [^\n]*\n${log_line}\nOutput to [^\n]*\n${kept_count} POI entries written\n$"
    OUTPUT ${dir}/filtered.ov2 EXPECTED ${dir}/expected.ov2 REQUIRES filters_${name})
endfunction()

set(points_300 "")
set(in_box "")
foreach(i RANGE 1 300)
  list(APPEND points_300 ${i})
  wms_filter_point(${i} lat lon)
  if(lat GREATER_EQUAL 0 AND lon GREATER_EQUAL 0)
    list(APPEND in_box ${i})
  endif()
endforeach()
list(LENGTH in_box in_box_count)
math(EXPR out_of_box "300 - ${in_box_count}")
wms_filter_case(bbox_300 points_300 in_box "--bbox 0,0,90,180: ${out_of_box} POI entries removed, ${in_box_count} left"
  --bbox 0,0,90,180)
# 300 points with 300 names: none is a duplicate, even at distance 0.
wms_filter_case(dedupe_0_300 points_300 points_300 "--dedupe 0: 0 POI entries removed, 300 left" --dedupe 0)
# 250 points, then each of them again: the second of each pair goes.
set(points_250 "")
foreach(i RANGE 1 250)
  list(APPEND points_250 ${i})
endforeach()
set(points_250_twice ${points_250} ${points_250})
wms_filter_case(dedupe_50_500 points_250_twice points_250 "--dedupe 50: 250 POI entries removed, 250 left"
  --dedupe 50)
# Latitudes fall as i grows, so south to north is the reverse order.
set(points_300_reversed ${points_300})
list(REVERSE points_300_reversed)
wms_filter_case(sort_lat_300 points_300 points_300_reversed "--sort lat: 0 POI entries removed, 300 left" --sort lat)
# Within 5000 km of the south pole: latitudes up to -45.034 degrees (5000 km at
# 111.195 km a degree), which no point lies near; points 228 to 300.
set(near_pole "")
foreach(i IN LISTS points_300)
  wms_filter_point(${i} lat lon)
  if(lat LESS_EQUAL -4504)
    list(APPEND near_pole ${i})
  endif()
endforeach()
list(LENGTH near_pole near_pole_count)
math(EXPR far_from_pole "300 - ${near_pole_count}")
wms_filter_case(within_300 points_300 near_pole
  "--within -90,0,5000: ${far_from_pole} POI entries removed, ${near_pole_count} left" --within -90,0,5000)
