/*
 * Converts between grid references and metre positions, both ways through one 5 by 5 arrangement
 * of letters. Reading looks each byte up in a table built at compile time from the letter string,
 * and writing indexes that same string, so the two directions agree. Both shift by the letter
 * offsets, which makes squares count from zero at the south-west corner. Nothing is kept between
 * calls.
 */
#include "geo/grid_ref.hpp"

#include <array>
#include <cmath>
#include <optional>

#include "geo/constants.hpp"

namespace wms {
namespace {

using geo::kGridLetters;

struct LetterSquare {
    int column;
    int row;
};

// Column and row of every byte value that is a grid letter, in capitals or not
// (what UpperCase makes a grid letter); empty for the rest.
constexpr std::array<std::optional<LetterSquare>, 256> MakeLetterTable() {
    std::array<std::optional<LetterSquare>, 256> table{};
    for (int i = 0; i < static_cast<int>(kGridLetters.size()); ++i) {
        const auto capital = static_cast<unsigned char>(kGridLetters[static_cast<std::size_t>(i)]);
        // Undoes the index 5 * row + column: S stands at index 7, so it gets column 2, row 1.
        table[capital] = LetterSquare{i % 5, i / 5};
        table[capital + 32] = LetterSquare{i % 5, i / 5};
    }
    return table;
}
constexpr auto kLetterSquares = MakeLetterTable();

constexpr char LetterOf(int column, int row) { return kGridLetters[static_cast<std::size_t>(5 * row + column)]; }

// Both lists hold at most this many characters; further ones are dropped.
constexpr std::size_t kListCapacity = 25;

// The value of the first five digits of a group, filled with zeros on the right.
int GroupValue(std::string_view digits) {
    int value = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(geo::kReferenceDigits); ++i) {
        // Missing places count as zero and later digits are not looked at: "30" gives 30000,
        // "123456" gives 12345.
        value = value * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    }
    return value;
}

// Fills from the last digit backwards, so 79 becomes "00079". The value must lie in 0 to 99999, as
// higher digits would be lost; no terminator is written.
void WriteDigits(char* out, int value) {
    for (int i = geo::kReferenceDigits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

void UpperCase(std::span<char> text) {
    for (char& c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code > 96 && code <= 127) c = static_cast<char>(code - 32);
    }
}

std::optional<GridPoint> OSREFtoCOORDS(std::string_view text) {
    std::array<LetterSquare, kListCapacity> letters{};
    std::array<char, kListCapacity> digits{};
    std::size_t letterCount = 0;
    std::size_t digitCount = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            // The count stops at 25, an odd number, so an overlong digit list fails the parity
            // test below instead of being read cut short.
            if (digitCount < kListCapacity) digits[digitCount++] = c;
        } else if (const auto& square = kLetterSquares[static_cast<unsigned char>(c)]) {
            if (letterCount < kListCapacity) letters[letterCount++] = *square;
        }
    }
    if (letterCount != 2 || digitCount == 0 || digitCount % 2 != 0) return std::nullopt;

    const std::string_view digitText(digits.data(), digitCount);
    const std::size_t half = digitCount / 2;
    const int e = GroupValue(digitText.substr(0, half));
    const int n = GroupValue(digitText.substr(half));
    const LetterSquare major = letters[0];
    const LetterSquare minor = letters[1];
    // For "SU 12345 67890", S is column 2, row 1 and U is column 4, row 1: the easting is 1000000
    // + 400000 + 12345 - 1000000 = 412345, the northing 167890.
    return GridPoint{
        static_cast<double>(geo::kMajorSquare * major.column + geo::kMinorSquare * minor.column + e -
                            geo::kLetterOffsetEast),
        static_cast<double>(geo::kMajorSquare * major.row + geo::kMinorSquare * minor.row + n -
                            geo::kLetterOffsetNorth)};
}

std::optional<FixedText<20>> COORDStoOSREF(GridPoint grid) {
    // Cutting after the shift rounds towards the south-west even for negative eastings: -0.5
    // becomes 999999, not 1000000 in the next square.
    const double eastFromCorner = std::trunc(grid.easting + geo::kLetterOffsetEast);
    const double northFromCorner = std::trunc(grid.northing + geo::kLetterOffsetNorth);
    // Written so that a NaN fails the test too.
    if (!(eastFromCorner >= 0 && eastFromCorner < geo::kLetteredExtent && northFromCorner >= 0 &&
          northFromCorner < geo::kLetteredExtent)) {
        return std::nullopt;
    }
    // The range test must come first, since converting a NaN or a value beyond int is undefined.
    // It also keeps every column and row within 0 to 4.
    int east = static_cast<int>(eastFromCorner);
    int north = static_cast<int>(northFromCorner);
    const int majorColumn = east / geo::kMajorSquare;
    const int majorRow = north / geo::kMajorSquare;
    east -= geo::kMajorSquare * majorColumn;
    north -= geo::kMajorSquare * majorRow;
    const int minorColumn = east / geo::kMinorSquare;
    const int minorRow = north / geo::kMinorSquare;
    east -= geo::kMinorSquare * minorColumn;
    north -= geo::kMinorSquare * minorRow;

    // "LL EEEEE NNNNN"
    std::array<char, 14> reference{};
    reference[0] = LetterOf(majorColumn, majorRow);
    reference[1] = LetterOf(minorColumn, minorRow);
    reference[2] = ' ';
    WriteDigits(&reference[3], east);
    reference[8] = ' ';
    WriteDigits(&reference[9], north);
    return FixedText<20>(std::string_view(reference.data(), reference.size()));
}

}  // namespace wms
