#pragma once
// Ordnance Survey National Grid references: two letters naming a 100-km square,
// then an easting and a northing within it ("SU 12345 67890").
//
// Eastings and northings are metres from the grid's false origin (the south-west
// corner of square SV). The 25 first letters cover eastings -1000000 up to, not
// including, 1500000 and northings -500000 up to, not including, 2000000.

#include <span>
#include <string>
#include <string_view>

#include "core/fixed_text.hpp"

namespace wms {

// The text written for a position outside the lettered squares (20 characters).
inline constexpr std::string_view kInvalidOsReference = "Invalid OS reference";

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

// Reads a reference: upper-cases the caller's text, then takes its letters (the 25
// of the grid; I does not count) and its digits, ignoring everything else. Needs
// exactly two letters and an even, non-zero number of digits (at most 24): the
// first half is the easting, the second the northing, each filled with zeros on
// the right or cut to 5 digits ("TQ 3079" is 530000, 179000). Returns false, with
// easting and northing untouched, when the text is no reference.
bool OSREFtoCOORDS(std::string& text, double& easting, double& northing);
template <std::size_t N>
bool OSREFtoCOORDS(FixedText<N>& text, double& easting, double& northing);

// The same reading for text that is already upper case (or should not be changed).
bool ReadGridReference(std::string_view upperCaseText, double& easting, double& northing);

// Writes a position as "LL EEEEE NNNNN" padded with blanks to 20 characters, each
// value cut (not rounded) to the metre; kInvalidOsReference outside the lettered
// squares or for a non-finite value.
FixedText<20> COORDStoOSREF(double easting, double northing);

template <std::size_t N>
bool OSREFtoCOORDS(FixedText<N>& text, double& easting, double& northing) {
    UpperCase(text);
    return ReadGridReference(text.trimmed(), easting, northing);
}

}  // namespace wms
