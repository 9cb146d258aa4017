#pragma once
// Web Mercator for the map: latitude and longitude in degrees to world
// coordinates, where the whole world is the unit square, x from 0 at 180 W to
// 1 at 180 E and y from 0 at the northern edge to 1 at the southern one. A view
// is then a scale (the width of the world in pixels) and the world point at the
// centre of the widget, with no trigonometry left in the paint.

#include <QPointF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace wms {

// The latitude where Web Mercator's square world ends: atan(sinh(pi)). Points
// nearer the poles than this are drawn on the map's edge.
inline constexpr double kMercatorLatitudeLimit = 85.05112877980659;

// The world point of a latitude and longitude in degrees. Latitudes beyond the
// limit are held at the edge; longitudes outside -180..180 are brought back
// into it.
inline QPointF WorldOfLatLon(double latitude, double longitude) {
    if (longitude < -180.0 || longitude > 180.0) {
        longitude = std::remainder(longitude, 360.0);
    }
    const double lat = std::clamp(latitude, -kMercatorLatitudeLimit, kMercatorLatitudeLimit);
    const double phi = lat * std::numbers::pi / 180.0;
    const double x = (longitude + 180.0) / 360.0;
    const double y = 0.5 - std::log(std::tan(std::numbers::pi / 4.0 + phi / 2.0)) / (2.0 * std::numbers::pi);
    return {x, y};
}

// The latitude (y of the result) and longitude (x) of a world point.
inline QPointF LatLonOfWorld(QPointF world) {
    const double longitude = world.x() * 360.0 - 180.0;
    const double latitude =
        std::atan(std::sinh((0.5 - world.y()) * 2.0 * std::numbers::pi)) * 180.0 / std::numbers::pi;
    return {longitude, latitude};
}

}  // namespace wms
