#pragma once
// The two kinds of position the coordinate operations pass around.

namespace wms {

// A National Grid position: metres east and north of the grid's false origin.
struct GridPoint {
    double easting = 0.0;
    double northing = 0.0;

    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// A latitude and longitude in degrees, north and east positive, on whichever
// datum the operation names (WGS84 or OSGB36).
struct LatLon {
    double latitude = 0.0;
    double longitude = 0.0;

    friend bool operator==(const LatLon&, const LatLon&) = default;
};

}  // namespace wms
