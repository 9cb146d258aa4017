#pragma once
// Every constant of the coordinate code, in one place.
//
// The projection and the datum change use two slightly different values of the
// Airy 1830 eccentricity, and the projection uses a central scale factor of
// 0.9996. Grid references already written by the program depend on exactly these
// values, so they are kept as they are. Derived values are computed here from
// the defining ones (the axes) and pinned to the figures the program has always
// used, so a change to either side fails the build.

#include <cmath>
#include <string_view>

namespace wms::geo {

// Degrees to radians, pi / 180 computed as arctangent(1) / 45; radians to degrees divides by it.
inline const double kDegreesToRadians = std::atan(1.0) / 45.0;

// ------------------------------------------------------------ projection (Airy 1830)

// (a^2 - b^2) / a^2 of an ellipsoid with semi-axes a and b.
constexpr double EccentricitySquared(double a, double b) { return (a * a - b * b) / (a * a); }

// Semi-major axis of the Airy 1830 ellipsoid, metres.
inline constexpr double kProjectionA = 6377563.396;
// Its semi-minor axis as the projection takes it, metres.
inline constexpr double kProjectionB = 6356256.9;
// Eccentricity squared, (a^2 - b^2) / a^2.
inline constexpr double kProjectionE2 = EccentricitySquared(kProjectionA, kProjectionB);
static_assert(kProjectionE2 == 0.0066705428871142326);
// Second eccentricity squared, (a^2 - b^2) / b^2.
inline constexpr double kProjectionEp2 =
    (kProjectionA * kProjectionA - kProjectionB * kProjectionB) / (kProjectionB * kProjectionB);
static_assert(kProjectionEp2 == 0.006715337836151743);

// Meridian arc series coefficients, from the powers of e^2. A0's e^6 term has
// the coefficient 175/2560, a tenth of the textbook 175/256 (which would give
// A0 = 1.0050343964); references already written depend on it.
inline constexpr double kProjectionE4 = kProjectionE2 * kProjectionE2;
inline constexpr double kProjectionE6 = kProjectionE4 * kProjectionE2;
inline constexpr double kArcA0 = 1 + 3.0 / 4 * kProjectionE2 + 45.0 / 64 * kProjectionE4 + 175.0 / 2560 * kProjectionE6;
inline constexpr double kArcB0 = 3.0 / 4 * kProjectionE2 + 15.0 / 16 * kProjectionE4 + 525.0 / 512 * kProjectionE6;
inline constexpr double kArcC0 = 15.0 / 64 * kProjectionE4 + 105.0 / 256 * kProjectionE6;
static_assert(kArcA0 == 1.0050342138054473);
static_assert(kArcB0 == 0.005044926648548604);
static_assert(kArcC0 == 1.0550523258929638e-05);
// Scale factor on the central meridian.
inline constexpr double kScaleK0 = 0.9996;

// True origin of the grid: latitude 49 N, longitude 2 W, degrees.
inline constexpr double kOriginLatitude = 49.0;
inline constexpr double kOriginLongitude = -2.0;
// Grid values subtracted from every projected point: the northing of the true
// origin's parallel above the false origin, and minus the false easting, metres.
inline constexpr double kOriginNorthing = 5527056.0;
inline constexpr double kOriginEasting = -400000.0;

// Where the inverse projection starts its search, degrees.
inline constexpr double kSearchStartLatitude = 52.0;
inline constexpr double kSearchStartLongitude = -3.0;
// The grid position LLtoCOORDS gives for that start, to the last bit, so that the
// search need not project it on every call (331356.979 E, 234025.199 N). A test
// projects the start and compares, so a change to the projection, its constants or
// the maths library that moves it fails there.
inline constexpr double kSearchStartEasting = 0x1.43973ea9f297p+18;
inline constexpr double kSearchStartNorthing = 0x1.c914996a7174p+17;
// The inverse projection stops once |dE| + |dN| falls below this, metres.
inline constexpr double kSearchTolerance = 1.0;
// Upper bound on search passes; every grid reference converges within 21, so
// this only stops input that cannot converge (non-finite or absurdly far away).
inline constexpr int kSearchPassLimit = 100;

// ------------------------------------------------------------ datum change

// Semi-axes of the WGS84 ellipsoid, metres, and its eccentricity squared.
inline constexpr double kWgs84A = 6378137.0;
inline constexpr double kWgs84B = 6356752.3141;
inline constexpr double kWgs84E2 = EccentricitySquared(kWgs84A, kWgs84B);
static_assert(kWgs84E2 == 0.006694380035512838);
// Semi-axes of the Airy 1830 ellipsoid for the datum change (b one centimetre
// longer than the projection's), metres, and its eccentricity squared.
inline constexpr double kDatumAiryA = 6377563.396;
inline constexpr double kDatumAiryB = 6356256.91;
inline constexpr double kDatumAiryE2 = EccentricitySquared(kDatumAiryA, kDatumAiryB);
static_assert(kDatumAiryE2 == 0.006670539761597337);

// Helmert WGS84 -> OSGB36: 1 + scale (20.4894 ppm).
inline constexpr double kHelmertScale = 1.0000204894;
// Helmert OSGB36 -> WGS84: 1 - scale (the negated parameters, not the exact inverse).
inline constexpr double kHelmertScaleBack = 0.9999795106;
// Rotation about Z, -0.8421 seconds of arc, radians (sign as applied WGS84 -> OSGB36).
inline constexpr double kHelmertRotZ = 4.0826160085431e-06;
// Rotation about Y, -0.2470 seconds of arc, radians (sign as applied WGS84 -> OSGB36).
inline constexpr double kHelmertRotY = 1.197489792317e-06;
// Rotation about X, -0.1502 seconds of arc, radians (sign as applied WGS84 -> OSGB36).
inline constexpr double kHelmertRotX = 7.281901490122e-07;
// Shifts WGS84 -> OSGB36 along X, Y, Z, metres.
inline constexpr double kHelmertShiftX = -446.448;
inline constexpr double kHelmertShiftY = 125.157;
inline constexpr double kHelmertShiftZ = -542.06;

// ------------------------------------------------------------ reach of the grid

// The box around the British Isles (degrees, WGS84) inside which every position's
// grid reference reads back near it, so the ASCII writer skips that check there.
inline constexpr float kGridReachSouth = 46.0f;
inline constexpr float kGridReachNorth = 63.0f;
inline constexpr float kGridReachWest = -11.0f;
inline constexpr float kGridReachEast = 6.0f;
// Metres per degree of latitude (and of longitude on the equator), near enough
// for the read-back test of a reference outside the box.
inline constexpr double kMetresPerDegree = 111320.0;

// ------------------------------------------------------------ National Grid letters

// The letter of column c, row r (counted from the south-west) is kGridLetters[5 * r + c].
inline constexpr std::string_view kGridLetters = "VWXYZQRSTULMNOPFGHJKABCDE";
// Size of a first-letter square and of a second-letter square, metres.
inline constexpr int kMajorSquare = 500000;
inline constexpr int kMinorSquare = 100000;
// The first-letter scheme is counted from 1000 km west and 500 km south of the false origin.
inline constexpr int kLetterOffsetEast = 1000000;
inline constexpr int kLetterOffsetNorth = 500000;
// Extent of the 25 first-letter squares from that point, both ways, metres.
inline constexpr int kLetteredExtent = 2500000;
// Digits of the easting and of the northing within a second-letter square.
inline constexpr int kReferenceDigits = 5;

}  // namespace wms::geo
