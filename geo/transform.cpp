#include "geo/transform.hpp"

#include <cmath>

#include "geo/constants.hpp"

namespace wms {

namespace {

using namespace geo;

// The Transverse Mercator series for latitude phi and longitude dl east of the
// central meridian (both radians), given the sine and cosine of phi. Returns the
// grid position, that is with the origin's values subtracted.
GridPoint ProjectRadians(double phi, double dl, double sinPhi, double cosPhi) {
    const double t = std::tan(phi);
    const double T = t * t;
    const double eta2 = kProjectionEp2 * cosPhi * cosPhi;
    const double A = dl * cosPhi;
    const double A2 = A * A;
    const double nu = kProjectionA / std::sqrt(1 - kProjectionE2 * sinPhi * sinPhi);
    const double kn = kScaleK0 * nu;

    const double x =
        kn * A *
        (1 + A2 * ((1 - T + eta2) / 6 +
                   A2 * ((5 - 18 * T + T * T + 14 * eta2 - 58 * T * eta2) / 120 +
                         A2 * (61 - 479 * T + 179 * T * T - T * T * T) / 5040)));

    const double M = (1 - kProjectionE2) * kProjectionA *
                     (kArcA0 * phi - (kArcB0 / 2) * std::sin(2 * phi) + (kArcC0 / 4) * std::sin(4 * phi));
    const double y = kScaleK0 * M + (kn * t / 2) * A2 *
                                        (1 + A2 * ((5 - T + 9 * eta2 + 4 * eta2 * eta2) / 12 +
                                                   A2 * (61 - 58 * T + T * T + 270 * eta2 - 330 * T * eta2) / 360));

    return {x - kOriginEasting, y - kOriginNorthing};
}

GridPoint Project(double latitude, double longitude) {
    const double phi = latitude * kDegreesToRadians;
    const double dl = (longitude - kOriginLongitude) * kDegreesToRadians;
    return ProjectRadians(phi, dl, std::sin(phi), std::cos(phi));
}

// ------------------------------------------------------------ datum change

struct Geocentric {
    double x;
    double y;
    double z;
};

struct Ellipsoid {
    double a;
    double e2;
};

constexpr Ellipsoid kWgs84{kWgs84A, kWgs84E2};
constexpr Ellipsoid kDatumAiry{kDatumAiryA, kDatumAiryE2};

// Seven parameters, applied as
//   X' = s X + rz Y - ry Z + tx,  Y' = -rz X + s Y + rx Z + ty,  Z' = ry X - rx Y + s Z + tz.
struct Helmert {
    double scale;
    double rx, ry, rz;
    double tx, ty, tz;
};

constexpr Helmert kWgs84ToOsgb36{kHelmertScale,  kHelmertRotX,   kHelmertRotY,  kHelmertRotZ,
                                 kHelmertShiftX, kHelmertShiftY, kHelmertShiftZ};
// The reverse negates every parameter; it is close to, not exactly, the inverse.
constexpr Helmert kOsgb36ToWgs84{kHelmertScaleBack, -kHelmertRotX,   -kHelmertRotY,  -kHelmertRotZ,
                                 -kHelmertShiftX,   -kHelmertShiftY, -kHelmertShiftZ};

Geocentric ToGeocentric(LatLon position, double height, const Ellipsoid& e) {
    const double phi = position.latitude * kDegreesToRadians;
    const double lambda = position.longitude * kDegreesToRadians;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double nu = e.a / std::sqrt(1 - e.e2 * sinPhi * sinPhi);
    return {(nu + height) * cosPhi * std::cos(lambda), (nu + height) * cosPhi * std::sin(lambda),
            ((1 - e.e2) * nu + height) * sinPhi};
}

Geocentric Transform(const Geocentric& p, const Helmert& h) {
    return {h.scale * p.x + h.rz * p.y - h.ry * p.z + h.tx,  //
            -h.rz * p.x + h.scale * p.y + h.rx * p.z + h.ty,  //
            h.ry * p.x - h.rx * p.y + h.scale * p.z + h.tz};
}

// Latitude by iterating from the spherical first guess; longitude directly.
LatLon ToGeodetic(const Geocentric& g, const Ellipsoid& e, int refinements) {
    const double p = std::sqrt(g.x * g.x + g.y * g.y);
    double phi = std::atan2(g.z, p * (1 - e.e2));
    for (int k = 0; k < refinements; ++k) {
        const double sinPhi = std::sin(phi);
        const double nu = e.a / std::sqrt(1 - e.e2 * sinPhi * sinPhi);
        phi = std::atan2(g.z + e.e2 * nu * sinPhi, p);
    }
    return {phi / kDegreesToRadians, std::atan2(g.y, g.x) / kDegreesToRadians};
}

}  // namespace

GridPoint LLtoCOORDS(LatLon osgb36) { return Project(osgb36.latitude, osgb36.longitude); }

GridSearch COORDStoLL(GridPoint grid) {
    // Degrees of arc per metre on a sphere of radius a.
    const double degreesPerMetre = 1 / (kProjectionA * kDegreesToRadians);

    // Each pass projects the search point and moves it by the distance still
    // missing. Every search starts at the same point, whose projection is a
    // constant. The cosine of the new latitude serves both the longitude step and
    // the next projection, exactly as if the projection had computed it itself.
    LatLon search{kSearchStartLatitude, kSearchStartLongitude};
    GridPoint projected{kSearchStartEasting, kSearchStartNorthing};
    int passes = 0;
    for (;;) {
        ++passes;
        const double dE = grid.easting - projected.easting;
        const double dN = grid.northing - projected.northing;
        search.latitude = search.latitude + degreesPerMetre * dN;
        const double phi = search.latitude * kDegreesToRadians;
        const double cosPhi = std::cos(phi);
        search.longitude = search.longitude + degreesPerMetre * dE / cosPhi;
        // A NaN distance never passes the test, so the pass limit ends that search.
        if (std::abs(dE) + std::abs(dN) < kSearchTolerance) return {search, passes, SearchOutcome::converged};
        if (passes >= kSearchPassLimit) return {search, passes, SearchOutcome::passLimitReached};
        const double dl = (search.longitude - kOriginLongitude) * kDegreesToRadians;
        projected = ProjectRadians(phi, dl, std::sin(phi), cosPhi);
    }
}

LatLon WGS84toOSGB36(LatLon wgs84, double height) {
    return ToGeodetic(Transform(ToGeocentric(wgs84, height, kWgs84), kWgs84ToOsgb36), kDatumAiry, 2);
}

LatLon OSGB36toWGS84(LatLon osgb36) {
    return ToGeodetic(Transform(ToGeocentric(osgb36, 0.0, kDatumAiry), kOsgb36ToWgs84), kWgs84, 3);
}

}  // namespace wms
