#pragma once
// Ordnance Survey National Grid references: two letters naming a 100-km square,
// then an easting and a northing within it ("SU 12345 67890").
//
// Eastings and northings are metres from the grid's false origin (the south-west
// corner of square SV). The 25 first letters cover eastings -1000000 up to, not
// including, 1500000 and northings -500000 up to, not including, 2000000.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/fixed_text.hpp"
#include "geo/coordinates.hpp"

namespace wms {

// Upper-cases in place: every character code from 97 to 127 has 32 subtracted, so
// a to z become A to Z and { | } ~ DEL become [ \ ] ^ _. Bytes above 127 are kept
// as they are (no character-set conversion), which also makes a second call change
// nothing.
void UpperCase(std::span<char> text);
inline void UpperCase(std::string& text) { UpperCase(std::span<char>(text)); }
template <std::size_t N>
void UpperCase(FixedText<N>& text) {
    UpperCase(std::span<char>(text.data(), N));
}

// Reads a reference, in capitals or not (the text itself is left as it is): takes
// its letters (the 25 of the grid; I does not count) and its digits, ignoring
// everything else. Needs exactly two letters and an even, non-zero number of
// digits (at most 24): the first half is the easting, the second the northing,
// each filled with zeros on the right or cut to 5 digits ("TQ 3079" is 530000,
// 179000). Nothing when the text is no reference. Every point it gives lies in
// the lettered squares.
std::optional<GridPoint> OSREFtoCOORDS(std::string_view text);

// Writes a grid point as "LL EEEEE NNNNN" padded with blanks to 20 characters,
// each value cut (not rounded) to the metre. Nothing for a point outside the
// lettered squares or with a non-finite value.
std::optional<FixedText<20>> COORDStoOSREF(GridPoint grid);

}  // namespace wms
