#pragma once
// WGS84 latitude/longitude <-> OSGB36 latitude/longitude (a seven-parameter
// Helmert transformation) and OSGB36 latitude/longitude <-> National Grid easting
// and northing (a Transverse Mercator projection of the Airy 1830 ellipsoid).
//
// Positions pass through numbered coordinate slots:
//
//   slot             number  use
//   OriginSlot         -2    the true origin of the projection (read only)
//   SearchSlot         -1    the working point of COORDStoLL
//   ConversionSlot      0    where the file readers and writers put each position
//
// Call InitCOORDS once before anything else (calling it again is harmless).

#include <array>

namespace wms {

struct CoordinateSlot {
    double latitude = 0.0;   // degrees, north positive (OSGB36, or WGS84 between steps)
    double longitude = 0.0;  // degrees, east positive
    double northing = 0.0;   // metres
    double easting = 0.0;    // metres
};

inline constexpr int OriginSlot = -2;
inline constexpr int SearchSlot = -1;
inline constexpr int ConversionSlot = 0;

// The table of slots, indexed by slot number (OriginSlot to ConversionSlot).
class CoordinateSlotTable {
public:
    static constexpr int kFirst = OriginSlot;
    static constexpr int kLast = ConversionSlot;

    static constexpr bool IsSlot(int number) { return number >= kFirst && number <= kLast; }
    // number must satisfy IsSlot.
    CoordinateSlot& operator[](int number) { return slots_[Index(number)]; }
    const CoordinateSlot& operator[](int number) const { return slots_[Index(number)]; }

private:
    static std::size_t Index(int number) { return static_cast<std::size_t>(number - kFirst); }
    std::array<CoordinateSlot, kLast - kFirst + 1> slots_{};
};

extern CoordinateSlotTable CoordinateSlots;

// Sets the origin slot and clears the search and conversion slots. Called once at
// start-up; calling it again (as every test does) restores the same state. The
// slots also start in that state, and the constants never change.
void InitCOORDS();

// Projects the slot's OSGB36 latitude and longitude to its easting and northing.
// The origin slot and numbers outside the table are refused with the "Bad index
// for LLtoCOORDS" box and QuitRequested, changing nothing.
void LLtoCOORDS(int slot);

// The inverse: finds the slot's OSGB36 latitude and longitude from its easting and
// northing by repeating the projection from 52 N, 3 W until the projected point is
// within 1 metre (|dE| + |dN|). Uses the search slot. A negative slot number, or one
// outside the table, shows the "Bad index for COORDStoLL" box, sets QuitRequested
// and changes nothing. Input that cannot converge (a non-finite or absurdly distant
// point) stops after a bounded number of passes with whatever the search reached.
void COORDStoLL(int slot);

// Passes the last COORDStoLL made (the number of projections it compared with the
// target); 0 when it refused its slot.
int LastCOORDStoLLPasses();

// Replaces a WGS84 latitude and longitude (degrees) by OSGB36 values; height is
// the WGS84 ellipsoidal height in metres.
void WGS84toOSGB36(double& latitude, double& longitude, double height);

// Replaces an OSGB36 latitude and longitude (degrees, at height 0 on the Airy
// ellipsoid) by WGS84 values.
void OSGB36toWGS84(double& latitude, double& longitude);

}  // namespace wms
