#pragma once
// WGS84 latitude/longitude <-> OSGB36 latitude/longitude (a seven-parameter
// Helmert transformation) and OSGB36 latitude/longitude <-> National Grid easting
// and northing (a Transverse Mercator projection of the Airy 1830 ellipsoid).
//
// Every operation takes its position and returns the result; none keeps anything
// between calls, so they may run on any number of threads at once. The constants
// are fixed at compile time (geo/constants.hpp): there is nothing to set up first.

#include "geo/coordinates.hpp"

namespace wms {

// Projects an OSGB36 latitude and longitude to its grid easting and northing.
// A non-finite position gives a non-finite grid point.
GridPoint LLtoCOORDS(LatLon osgb36);

enum class SearchOutcome {
    converged,         // the projected result lies within 1 metre of the grid point (|dE| + |dN|)
    passLimitReached,  // the grid point cannot be reached (non-finite or absurdly distant)
};

struct GridSearch {
    LatLon position;  // OSGB36; where the search stopped when it did not converge
    int passes = 0;   // projections compared with the grid point
    SearchOutcome outcome = SearchOutcome::converged;
};

// The inverse of LLtoCOORDS: finds the OSGB36 latitude and longitude of a grid
// point by repeating the projection from 52 N, 3 W and moving by the distance
// still missing until the projected point is within 1 metre. Every point of the
// 25 lettered squares converges within 21 passes; a point that cannot converge
// stops after geo::kSearchPassLimit passes with passLimitReached.
GridSearch COORDStoLL(GridPoint grid);

// The OSGB36 latitude and longitude (degrees) of a WGS84 position; height is the
// WGS84 ellipsoidal height in metres.
LatLon WGS84toOSGB36(LatLon wgs84, double height);

// The WGS84 latitude and longitude (degrees) of an OSGB36 position at height 0 on
// the Airy ellipsoid.
LatLon OSGB36toWGS84(LatLon osgb36);

}  // namespace wms
