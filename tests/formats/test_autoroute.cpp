// AutoRoute CSV and AutoRoute Continental TAB: header, entry lines and the
// decimal-comma number form.
#include <string>

#include "core/message_log.hpp"
#include "core/state.hpp"
#include "formats/autoroute.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

constexpr const char* kCsvHeader = "Longitude, Latitude, Name, Information\r\n";
constexpr const char* kTabHeader = "Longitude\tLatitude\tName\tInformation\r\n";

void AddPlace(float longitude, float latitude, std::string_view name, std::string_view comment) {
    PoiEntry* entry = AddEntry();
    entry->longitude = longitude;
    entry->latitude = latitude;
    entry->name = name;
    entry->comment = comment;
}

class AutoRouteTest : public ProgramTest {
protected:
    std::string csv() const { return bytesWrittenBy(WriteAutoRouteCsv, "out.csv"); }
    std::string tab() const { return bytesWrittenBy(WriteAutoRouteTab, "out.tab"); }
};

TEST(DecimalComma, NumberForms) {
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {51.5f, "51,50000  "},      {-0.125f, "-0,12500  "},   {5.25f, "5,25000   "},
        {-179.5f, "-179,50000"},    {0.0f, "0,00000   "},      {-0.0f, "0,00000   "},
        {1.234567f, "1,23457   "},  {9999.99f, "9999,99023"},  {10000.0f, "**********"},
        {-1000.0f, "**********"},   {-999.99f, "-999,98999"},  {0.000005f, "0,00000   "}, {0.0000051f, "0,00001   "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDecimalComma(c.value), c.expected) << c.value;
    }
}

TEST_F(AutoRouteTest, ExampleEntryInBothForms) {
    AddPlace(-0.125f, 51.5f, "Home", "Front door");
    const std::string csvLine = "  -0.12500,  51.50000, \"Home\", \"Front door\"";
    EXPECT_EQ(csvLine.size(), 43u);
    EXPECT_EQ(csv(), kCsvHeader + csvLine + "\r\n");
    EXPECT_EQ(tab(), std::string(kTabHeader) + "-0,12500  \t51,50000  \t\"Home\"\t\"Front door\"\r\n");
    // The writers leave the table as it was.
    EXPECT_EQ(PoiCount(), 1);
    EXPECT_TRUE(Poi(1).ident.isBlank());
}

TEST_F(AutoRouteTest, EmptyTableGivesTheHeaderOnly) {
    EXPECT_EQ(csv(), kCsvHeader);
    EXPECT_EQ(tab(), kTabHeader);
    EXPECT_EQ(std::string_view(kCsvHeader).size(), 38u + 2u);
    EXPECT_EQ(std::string_view(kTabHeader).size(), 35u + 2u);
}

TEST_F(AutoRouteTest, TextsAreTrimmedOnTheRightAndCannotEndTheirField) {
    const std::string longName(128, 'N');
    AddPlace(0.0f, 0.0f, "", "");
    // A quote would end the field and a tab or line break the record: they become
    // an apostrophe and blanks.
    AddPlace(-179.5f, 1.234567f, "  Say \"hi\", then\tgo  ", "a,b\r\n");
    AddPlace(180.0f, -90.0f, longName, "");
    EXPECT_EQ(csv(), std::string(kCsvHeader) +
                         "   0.00000,   0.00000, \"\", \"\"\r\n"
                         "-179.50000,   1.23457, \"  Say 'hi', then go\", \"a,b  \"\r\n"
                         " 180.00000, -90.00000, \"" + longName + "\", \"\"\r\n");
    EXPECT_EQ(tab(), std::string(kTabHeader) +
                         "0,00000   \t0,00000   \t\"\"\t\"\"\r\n"
                         "-179,50000\t1,23457   \t\"  Say 'hi', then go\"\t\"a,b  \"\r\n"
                         "180,00000 \t-90,00000 \t\"" + longName + "\"\t\"\"\r\n");
}

TEST_F(AutoRouteTest, SavedThroughTheDriverWithTheCountLine) {
    SetInputFileName(pathIn("in.mxf"));
    AddPlace(-0.125f, 51.5f, "Home", "");
    AddPlace(1.0f, 2.0f, "Away", "");
    saveFile(pathIn("saved.tab"));
    EXPECT_EQ(readFile(pathIn("saved.tab")), std::string(kTabHeader) +
                                                 "-0,12500  \t51,50000  \t\"Home\"\t\"\"\r\n"
                                                 "1,00000   \t2,00000   \t\"Away\"\t\"\"\r\n");
    EXPECT_EQ(MessageLog().lines[1].str(), "2 POI entries written");
}

}  // namespace
}  // namespace wms
