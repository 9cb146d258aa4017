#pragma once
// Filters over the whole table: duplicates, an area, a radius and an order. The
// converter runs them after every input is read and before the save; the
// window's Tools menu runs the same ones on the table held.
//
// Each filter works on the table's entries 1 to PoiCount, through Poi(): the
// table is stored in blocks, never as one array. A filter moves the entries it
// keeps, in the order they are kept, to the front, cuts the table after them
// (PoiCount) and returns how many it kept. An entry is moved whole and never
// changed; an order is made by moving each entry once along its cycle of the
// permutation, so no second copy of the table is ever made.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.hpp"

namespace wms {

// The Earth's mean radius (IUGG, R1 = (2a + b) / 3 of WGS84), in metres.
inline constexpr double kEarthMeanRadiusMetres = 6371008.8;

// Distance in metres along the great circle between two positions in degrees,
// on a sphere of the Earth's mean radius.
double GreatCircleMetres(double latitude1, double longitude1, double latitude2, double longitude2);

// Keeps every entry except those that lie within `metres` (the distance itself
// included) of an entry kept before them and, unless anyName, carry the same
// name: names are compared without leading and trailing blanks and with letter
// case (A to Z) ignored. An entry without a finite position is always kept.
std::size_t DropDuplicates(PoiTable& table, double metres, bool anyName);

// A box in degrees; its edges belong to it. WEST greater than EAST crosses the
// 180 meridian.
struct GeoBox {
    double south, west, north, east;
};
// Keeps the entries inside the box. A pole that the box reaches is inside it,
// whatever the longitude written with it.
std::size_t KeepInBox(PoiTable& table, const GeoBox& box);

// A point in degrees and a radius in metres.
struct GeoCircle {
    double latitude, longitude;
    double metres;
};
// Keeps the entries within the radius of the point (the radius itself included).
// The point is taken both as the double and as the float nearest to it, the two
// precisions in which readers store positions, so that an entry read from the
// same text as the point, in any format, lies at distance 0.
std::size_t KeepWithin(PoiTable& table, const GeoCircle& circle);

// Keeps the entries whose category is one of the names (compared exactly).
std::size_t KeepCategories(PoiTable& table, const std::vector<std::string>& names);

enum class SortKey { kName, kLatitude, kLongitude };
// Orders every entry by the key, equal keys in their present order. Names are
// compared byte by byte without leading and trailing blanks, letter case (A to Z)
// ignored; latitudes south to north, longitudes west to east; entries without a
// finite coordinate last.
void SortEntries(PoiTable& table, SortKey key);

// The option values of the command line. Each gives std::nullopt for text that is
// not a valid value.
// METRES: a finite distance, 0 or more.
std::optional<double> ParseDistance(std::string_view text);
// SOUTH,WEST,NORTH,EAST: latitudes -90 to 90 with SOUTH not above NORTH,
// longitudes -180 to 180. Each edge takes in both the double and the float
// nearest to its text, the two precisions in which readers store positions, so
// that an entry read from the same text as an edge, in any format, lies on it.
std::optional<GeoBox> ParseBox(std::string_view text);
// LAT,LON,KM: a latitude -90 to 90, a longitude -180 to 180, a finite radius in
// kilometres, 0 or more.
std::optional<GeoCircle> ParseCircle(std::string_view text);
// name, lat or lon.
std::optional<SortKey> ParseSortKey(std::string_view text);

}  // namespace wms
