// National Grid references: the letter scheme, reading and writing.

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "geo/grid_ref.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

// Checks that grid references are read by OSREFtoCOORDS and written by COORDStoOSREF consistently,
// with UpperCase as the letter folding that reading must agree with. Tables fix the results for
// chosen texts and positions, where an empty optional means that the input must be refused. Random
// texts then show that letter case makes no difference, and a sweep over all lettered squares
// sends each written reference back through the reader. Fractions of a metre are expected to be
// cut off, never rounded up.
struct ReadRow {
    std::string_view text;
    std::optional<GridPoint> grid;
};

// The digits are split in half whatever the blanks say, and each half is scaled to five places: TQ
// 3079 gives 30000 and 79000 beyond the corner 500000, 100000. Longer halves are cut, so 123456
// counts as 12345 and not 12346. An odd number of digits can't be halved and is refused, as in SU
// 123 45.
const std::vector<ReadRow> kReadRows = {
    {"SV 00000 00000", GridPoint{0, 0}},
    {"SU 12345 67890", GridPoint{412345, 167890}},
    {"su1234567890", GridPoint{412345, 167890}},
    {"  s.u-12345/67890  ", GridPoint{412345, 167890}},
    {"sU 12345 67890", GridPoint{412345, 167890}},
    {"TQ 3079", GridPoint{530000, 179000}},
    {"NN 1 2", GridPoint{210000, 720000}},
    {"HP 123456 654321", GridPoint{412345, 1265432}},
    {"AA 0 0", GridPoint{-1000000, 1900000}},
    {"ZE 99999 99999", GridPoint{1499999, -1}},
    {"TQ 12345678901234567890 1234", GridPoint{512345, 134567}},  // 24 digits: the most accepted
    {"SI 123 456", std::nullopt},
    {"si 123 456", std::nullopt},
    {"S{ 12 34", std::nullopt},  // '{' upper-cases to '[', no letter
    {"SU 123 45", std::nullopt},
    {"SU", std::nullopt},
    {"", std::nullopt},
    {"S 12 34", std::nullopt},
    {"SUT 12 34", std::nullopt},
    {"TQ 12345678901234567890 12345", std::nullopt},   // 25 digits
    {"TQ 12345678901234567890 123456", std::nullopt},  // 26 digits: the 26th is dropped, leaving 25
};

void PrintTo(const ReadRow& row, std::ostream* out) { *out << '[' << row.text << ']'; }

class GridReadTest : public ::testing::TestWithParam<ReadRow> {};

TEST_P(GridReadTest, ReadsLettersAndDigits) {
    const ReadRow& row = GetParam();
    const std::optional<GridPoint> grid = OSREFtoCOORDS(row.text);
    // Stops the test on a mismatch, so row.grid is known to be filled wherever grid is.
    ASSERT_EQ(grid.has_value(), row.grid.has_value());
    if (grid) {
        EXPECT_EQ(grid->easting, row.grid->easting);
        EXPECT_EQ(grid->northing, row.grid->northing);
    }
}

INSTANTIATE_TEST_SUITE_P(References, GridReadTest, ::testing::ValuesIn(kReadRows));

// Reading takes small letters as capitals, exactly as reading the upper-cased
// text would: random texts over every byte value, weighted towards grid letters,
// digits and blanks so that many of them are references.
TEST(GridRead, AnyTextReadsAsItsUpperCaseDoes) {
    std::mt19937 random(24);
    // Besides letters and digits it holds the five characters after z, which UpperCase also
    // shifts; reading must treat them alike in both forms.
    const std::string_view likely = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 {|}~\x7f";
    int references = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, 30)(random), ' ');
        for (char& c : text) {
            // One character in four can be any byte, including zero and codes above 127; the
            // others come from the likely set.
            c = random() % 4 == 0 ? static_cast<char>(random() % 256) : likely[random() % likely.size()];
        }
        std::string upper = text;
        UpperCase(upper);
        const std::optional<GridPoint> asIs = OSREFtoCOORDS(text);
        const std::optional<GridPoint> capitals = OSREFtoCOORDS(upper);
        ASSERT_EQ(asIs.has_value(), capitals.has_value()) << text;
        if (asIs) {
            ASSERT_EQ(*asIs, *capitals) << text;
            ++references;
        }
    }
    // Guards against an empty success: if nearly every text were refused in both forms, the
    // comparisons above would prove little.
    EXPECT_GT(references, 100);
}

struct WriteRow {
    double easting;
    double northing;
    std::optional<std::string_view> reference;
};

// Comparisons with NaN are false, so a check that only looks for values beyond the limits would
// let it through; its row below must be refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Valid eastings run from -1000000 up to but not including 1500000, northings from -500000 up to
// but not including 2000000, which is 25 squares each way. 1499999.99 still belongs to the last
// square and must not round over its edge.
const std::vector<WriteRow> kWriteRows = {
    {0, 0, "SV 00000 00000"},
    {412345.9, 167890.9, "SU 12345 67890"},
    {-1000000, -500000, "VV 00000 00000"},
    {1499999, 1999999, "EE 99999 99999"},
    {1499999.99, 1999999.99, "EE 99999 99999"},
    {531979.12, 179606.40, "TQ 31979 79606"},
    {-1000001, 0, std::nullopt},
    {1500000, 0, std::nullopt},
    {0, -500001, std::nullopt},
    {0, 2000000, std::nullopt},
    {kNaN, 0, std::nullopt},
    {0, kInfinity, std::nullopt},
    {-kInfinity, 0, std::nullopt},
    {1e300, 0, std::nullopt},
};

void PrintTo(const WriteRow& row, std::ostream* out) { *out << row.easting << ", " << row.northing; }

class GridWriteTest : public ::testing::TestWithParam<WriteRow> {};

TEST_P(GridWriteTest, WritesTwentyCharactersOrNothingOutsideTheSquares) {
    const WriteRow& row = GetParam();
    const std::optional<FixedText<20>> written = COORDStoOSREF({row.easting, row.northing});
    ASSERT_EQ(written.has_value(), row.reference.has_value());
    if (written) {
        EXPECT_EQ(written->trimmed(), *row.reference);
        // The reference itself has 14 characters, so the full view must include padding to 20,
        // which trimmed() leaves out above.
        EXPECT_EQ(written->view().size(), 20u);
    }
}

INSTANTIATE_TEST_SUITE_P(References, GridWriteTest, ::testing::ValuesIn(kWriteRows));

// In every one of the 625 lettered 100-km squares, positions near both corners
// and inside: writing then reading gives the position cut to whole metres.
TEST(GridRoundTrip, ReadingWhatWasWrittenGivesWholeMetres) {
    // 99999.99 is the sensitive offset: rounded, it would spill into the next square.
    const std::vector<std::pair<double, double>> offsets = {
        {0.0, 0.0}, {0.4, 99999.99}, {12345.75, 67890.25}, {99999.5, 0.5}, {54321.999, 1.001}};
    int squares = 0;
    // Whole multiples of 100000 are exact in a double, so the loop neither drifts nor miscounts;
    // the total of 25 * 25 squares is checked at the end.
    for (double squareEast = -1000000; squareEast < 1500000; squareEast += 100000) {
        for (double squareNorth = -500000; squareNorth < 2000000; squareNorth += 100000) {
            ++squares;
            for (const auto& [de, dn] : offsets) {
                const GridPoint grid{squareEast + de, squareNorth + dn};
                const std::optional<FixedText<20>> text = COORDStoOSREF(grid);
                ASSERT_TRUE(text) << grid.easting << ", " << grid.northing;
                const std::optional<GridPoint> read = OSREFtoCOORDS(text->trimmed());
                ASSERT_TRUE(read) << text->trimmed();
                // floor rather than truncation, because positions can be negative: -1000000 + 0.4
                // is -999999.6 and belongs to -1000000, while truncation would give -999999.
                EXPECT_EQ(read->easting, std::floor(grid.easting)) << text->trimmed();
                EXPECT_EQ(read->northing, std::floor(grid.northing)) << text->trimmed();
            }
        }
    }
    EXPECT_EQ(squares, 625);
}

TEST(UpperCase, ShiftsCodesFrom97To127Only) {
    // Each code from 97 to 127 drops by 32, so { (123) becomes [ (91) and 127 becomes _ (95). The
    // backtick (96) and the two bytes above 127 lie just outside and must stay.
    std::string text = "su 123 {|}~\x7f `@Z \xe9\x9a";
    UpperCase(text);
    EXPECT_EQ(text, "SU 123 [\\]^_ `@Z \xe9\x9a");
    // A second pass changes nothing, so callers may upper-case before reading.
    std::string again = text;
    // Shifted codes end up between 65 and 95, below the range that is shifted.
    UpperCase(again);
    EXPECT_EQ(again, text);

    FixedText<128> field("hp 1 2");
    UpperCase(field);
    EXPECT_EQ(field.trimmed(), "HP 1 2");
}

}  // namespace
}  // namespace wms
