#include "geo/transform.hpp"

#include <cmath>

#include "core/failure.hpp"
#include "geo/constants.hpp"

namespace wms {

namespace {

using namespace geo;

int lastSearchPasses = 0;

struct GridPoint {
    double easting;
    double northing;
};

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

// Every search starts at the same point, so its first projection is made once.
const GridPoint& SearchStartGrid() {
    static const GridPoint start = Project(kSearchStartLatitude, kSearchStartLongitude);
    return start;
}

// The origin slot holds the true origin; the other slots start at zero. The
// projection itself reads the origin from the constants, so nothing a caller
// writes into a slot can shift later results.
CoordinateSlotTable InitialSlots() {
    CoordinateSlotTable slots;
    slots[OriginSlot] = {kOriginLatitude, kOriginLongitude, kOriginNorthing, kOriginEasting};
    return slots;
}

void RefuseSlot(std::string_view) {}  // interim: the value-taking routines replace the slots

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

Geocentric ToGeocentric(double latitude, double longitude, double height, const Ellipsoid& e) {
    const double phi = latitude * kDegreesToRadians;
    const double lambda = longitude * kDegreesToRadians;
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
void ToGeodetic(const Geocentric& g, const Ellipsoid& e, int refinements, double& latitude,
                double& longitude) {
    const double p = std::sqrt(g.x * g.x + g.y * g.y);
    double phi = std::atan2(g.z, p * (1 - e.e2));
    for (int k = 0; k < refinements; ++k) {
        const double sinPhi = std::sin(phi);
        const double nu = e.a / std::sqrt(1 - e.e2 * sinPhi * sinPhi);
        phi = std::atan2(g.z + e.e2 * nu * sinPhi, p);
    }
    latitude = phi / kDegreesToRadians;
    longitude = std::atan2(g.y, g.x) / kDegreesToRadians;
}

}  // namespace

CoordinateSlotTable CoordinateSlots = InitialSlots();

void InitCOORDS() {
    CoordinateSlots = InitialSlots();
    lastSearchPasses = 0;
}

void LLtoCOORDS(int slot) {
    if (slot == OriginSlot || !CoordinateSlotTable::IsSlot(slot)) {
        RefuseSlot("Bad index for LLtoCOORDS");
        return;
    }
    CoordinateSlot& point = CoordinateSlots[slot];
    const GridPoint grid = Project(point.latitude, point.longitude);
    point.easting = grid.easting;
    point.northing = grid.northing;
}

void COORDStoLL(int slot) {
    lastSearchPasses = 0;
    if (slot < 0 || !CoordinateSlotTable::IsSlot(slot)) {
        RefuseSlot("Bad index for COORDStoLL");
        return;
    }
    CoordinateSlot& target = CoordinateSlots[slot];
    CoordinateSlot& search = CoordinateSlots[SearchSlot];
    // Degrees of arc per metre on a sphere of radius a.
    const double degreesPerMetre = 1 / (kProjectionA * kDegreesToRadians);

    // Each pass projects the search point (the first projection is always the same)
    // and moves it by the distance still missing. The cosine of the new latitude
    // serves both the longitude step and the next projection, exactly as if the
    // projection had computed it itself.
    search.latitude = kSearchStartLatitude;
    search.longitude = kSearchStartLongitude;
    GridPoint projected = SearchStartGrid();
    int passes = 0;
    for (;;) {
        ++passes;
        search.easting = projected.easting;
        search.northing = projected.northing;
        const double dE = target.easting - search.easting;
        const double dN = target.northing - search.northing;
        search.latitude = search.latitude + degreesPerMetre * dN;
        const double phi = search.latitude * kDegreesToRadians;
        const double cosPhi = std::cos(phi);
        search.longitude = search.longitude + degreesPerMetre * dE / cosPhi;
        // A NaN distance never passes the test, so the pass limit ends that search.
        if (std::abs(dE) + std::abs(dN) < kSearchTolerance || passes >= kSearchPassLimit) break;
        const double dl = (search.longitude - kOriginLongitude) * kDegreesToRadians;
        projected = ProjectRadians(phi, dl, std::sin(phi), cosPhi);
    }
    lastSearchPasses = passes;
    target.latitude = search.latitude;
    target.longitude = search.longitude;
}

int LastCOORDStoLLPasses() { return lastSearchPasses; }

void WGS84toOSGB36(double& latitude, double& longitude, double height) {
    const Geocentric osgb = Transform(ToGeocentric(latitude, longitude, height, kWgs84), kWgs84ToOsgb36);
    ToGeodetic(osgb, kDatumAiry, 2, latitude, longitude);
}

void OSGB36toWGS84(double& latitude, double& longitude) {
    const Geocentric wgs = Transform(ToGeocentric(latitude, longitude, 0.0, kDatumAiry), kOsgb36ToWgs84);
    ToGeodetic(wgs, kWgs84, 3, latitude, longitude);
}

}  // namespace wms
