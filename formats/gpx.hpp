#pragma once
// GPX (.gpx), the GPS exchange format: version 1.1, and 1.0 on reading.
//
// Every waypoint (wpt) becomes an entry: lat and lon, name, desc (or cmt when
// there is no desc) as the comment, ele as the altitude, time as the date and
// time (UTC). Route and track points are not POIs: they are counted and left out.
// The writer writes one wpt per entry, in the element order of the GPX 1.1
// schema, with only the fields the entry holds.

namespace wms {

void ReadGpx();
void WriteGpx();

}  // namespace wms
