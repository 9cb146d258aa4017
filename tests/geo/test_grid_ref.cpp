// National Grid references: the letter scheme, reading and writing.

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "geo/grid_ref.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

struct ReadRow {
    std::string_view text;
    bool ok;
    double easting = 0;
    double northing = 0;
};

const std::vector<ReadRow> kReadRows = {
    {"SV 00000 00000", true, 0, 0},
    {"SU 12345 67890", true, 412345, 167890},
    {"su1234567890", true, 412345, 167890},
    {"  s.u-12345/67890  ", true, 412345, 167890},
    {"TQ 3079", true, 530000, 179000},
    {"NN 1 2", true, 210000, 720000},
    {"HP 123456 654321", true, 412345, 1265432},
    {"AA 0 0", true, -1000000, 1900000},
    {"ZE 99999 99999", true, 1499999, -1},
    {"TQ 12345678901234567890 1234", true, 512345, 134567},  // 24 digits: the most accepted
    {"SI 123 456", false},
    {"SU 123 45", false},
    {"SU", false},
    {"S 12 34", false},
    {"SUT 12 34", false},
    {"TQ 12345678901234567890 12345", false},  // 25 digits
    {"TQ 12345678901234567890 123456", false},  // 26 digits: the 26th is dropped, leaving 25
};

void PrintTo(const ReadRow& row, std::ostream* out) { *out << '[' << row.text << ']'; }

class GridReadTest : public test::ProgramTest, public ::testing::WithParamInterface<ReadRow> {};

TEST_P(GridReadTest, ReadsLettersAndDigits) {
    const ReadRow& row = GetParam();
    std::string text(row.text);
    // Failure must leave the caller's values alone.
    double easting = -7.0;
    double northing = -7.0;
    ASSERT_EQ(OSREFtoCOORDS(text, easting, northing), row.ok);
    EXPECT_EQ(easting, row.ok ? row.easting : -7.0);
    EXPECT_EQ(northing, row.ok ? row.northing : -7.0);
}

INSTANTIATE_TEST_SUITE_P(References, GridReadTest, ::testing::ValuesIn(kReadRows));

struct WriteRow {
    double easting;
    double northing;
    std::string_view reference;
};

const std::vector<WriteRow> kWriteRows = {
    {0, 0, "SV 00000 00000"},
    {412345.9, 167890.9, "SU 12345 67890"},
    {-1000000, -500000, "VV 00000 00000"},
    {1499999, 1999999, "EE 99999 99999"},
    {1499999.99, 1999999.99, "EE 99999 99999"},
    {531979.12, 179606.40, "TQ 31979 79606"},
    {-1000001, 0, "Invalid OS reference"},
    {1500000, 0, "Invalid OS reference"},
    {0, -500001, "Invalid OS reference"},
    {0, 2000000, "Invalid OS reference"},
    {std::numeric_limits<double>::quiet_NaN(), 0, "Invalid OS reference"},
    {0, std::numeric_limits<double>::infinity(), "Invalid OS reference"},
    {-std::numeric_limits<double>::infinity(), 0, "Invalid OS reference"},
    {1e300, 0, "Invalid OS reference"},
};

void PrintTo(const WriteRow& row, std::ostream* out) { *out << row.easting << ", " << row.northing; }

class GridWriteTest : public test::ProgramTest, public ::testing::WithParamInterface<WriteRow> {};

TEST_P(GridWriteTest, WritesTwentyCharacters) {
    const WriteRow& row = GetParam();
    const FixedText<20> written = COORDStoOSREF(row.easting, row.northing);
    EXPECT_EQ(written.trimmed(), row.reference);
    EXPECT_EQ(written.view().size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(References, GridWriteTest, ::testing::ValuesIn(kWriteRows));

class GridRoundTripTest : public test::ProgramTest {};

// In every one of the 625 lettered 100-km squares, positions near both corners
// and inside: writing then reading gives the position cut to whole metres.
TEST_F(GridRoundTripTest, ReadingWhatWasWrittenGivesWholeMetres) {
    const std::vector<std::pair<double, double>> offsets = {
        {0.0, 0.0}, {0.4, 99999.99}, {12345.75, 67890.25}, {99999.5, 0.5}, {54321.999, 1.001}};
    int squares = 0;
    for (double squareEast = -1000000; squareEast < 1500000; squareEast += 100000) {
        for (double squareNorth = -500000; squareNorth < 2000000; squareNorth += 100000) {
            ++squares;
            for (const auto& [de, dn] : offsets) {
                const double easting = squareEast + de;
                const double northing = squareNorth + dn;
                std::string text(COORDStoOSREF(easting, northing).str());
                double readEasting = 0;
                double readNorthing = 0;
                ASSERT_TRUE(OSREFtoCOORDS(text, readEasting, readNorthing)) << text;
                EXPECT_EQ(readEasting, std::floor(easting)) << text;
                EXPECT_EQ(readNorthing, std::floor(northing)) << text;
            }
        }
    }
    EXPECT_EQ(squares, 625);
}

class UpperCaseTest : public test::ProgramTest {};

TEST_F(UpperCaseTest, ShiftsCodesFrom97To127Only) {
    std::string text = "su 123 {|}~\x7f `@Z \xe9\x9a";
    UpperCase(text);
    EXPECT_EQ(text, "SU 123 [\\]^_ `@Z \xe9\x9a");
    // A second pass changes nothing, so callers may upper-case before reading.
    std::string again = text;
    UpperCase(again);
    EXPECT_EQ(again, text);
}

TEST_F(UpperCaseTest, ReadingUpperCasesTheCallersText) {
    std::string text = "tq 3079 ";
    double easting = 0;
    double northing = 0;
    ASSERT_TRUE(OSREFtoCOORDS(text, easting, northing));
    EXPECT_EQ(text, "TQ 3079 ");

    FixedText<128> field("hp 1 2");
    ASSERT_TRUE(OSREFtoCOORDS(field, easting, northing));
    EXPECT_EQ(field.trimmed(), "HP 1 2");
    EXPECT_EQ(easting, 410000);
    EXPECT_EQ(northing, 1220000);

    std::string invalid = "si 123 456";
    EXPECT_FALSE(OSREFtoCOORDS(invalid, easting, northing));
    EXPECT_EQ(invalid, "SI 123 456");  // the caller reports the upper-cased text
}

}  // namespace
}  // namespace wms
