// Every report about a record of an input names where the record is: the file
// and its line (in a binary file, the record's number). The window's box shows
// the text alone; the command line prints "FILE:LINE: " before it.
#include <string>

#include "core/failure.hpp"
#include "core/state.hpp"
#include "tests/formats/binary_bytes.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::Byte;
using test::Int32Bytes;
using test::ProgramTest;

// An overlay POI record with the given name.
std::string OverlayPoi(const std::string& name) {
    return Byte(2) + Int32Bytes(static_cast<std::int32_t>(13 + name.size() + 1)) + Int32Bytes(100) + Int32Bytes(200) +
           name + '\0';
}

// A pushpin file header announcing `pins` pins, and a pin with no texts.
std::string PushpinHeader(int pins) { return std::string(12, 'h') + Int32Bytes(pins) + std::string(16, 'h'); }
const std::string kPlainPin = std::string(30, '\0') + Byte(0xFF) + Byte(0);

struct SourceCase {
    const char* name;
    const char* file;
    std::string bytes;
    const char* title;
    const char* place;  // after the path: ":N", or "" for no record number
};

const SourceCase kCases[] = {
    // Blank and comment lines count: the malformed record is on line 4.
    {"AsciiRecord", "in.asc", "\r\n;* comment\r\n-1.5, 51.5, \"x\"\r\n-1.5 51.5 \"No commas\"\r\n", "Data Error", ":4"},
    {"AsciiGridReference", "in.asc", "-1.5, 51.5, \"x\"\nSI 123 456, \"Mill\"\n", "Error", ":2"},
    {"AsciiLastLineWithoutLineEnd", "in.asc", "-1.5, 51.5, \"x\"\n\n-1.5 51.5", "Data Error", ":3"},
    {"Marks", "in.mxf", "51.5, -1.25, \"Home\", \"H\", \"c\", ff0000, 23\r\n51.5, \"Old\"\r\n", "Data Error", ":2"},
    {"Waypoints", "in.wpt",
     "H  SOFTWARE NAME & VERSION\r\nU LAT LON DM\r\n"
     "W BAD        N5131.0000 W00007.5000 14-JUN-03 16:06:00 12.5 Altitude with a point\r\n",
     "Data Error", ":3"},
    {"WaypointsCoordinateSystem", "in.wpt", "H  SOFTWARE\r\nU UTM\r\n", "Data Error", ":2"},
    {"MapSource", "in.txt", "Grid\tLat/Lon hddd.ddddd\r\n\r\nWaypoint\tA\tB\t\tNxx W0.5\r\n", "Data Error", ":3"},
    // A CSV record is named by the line it starts on, whichever line end the file uses.
    {"CsvRecordOverLines", "in.csv", "lon,lat,name\n1,2,x\n1,north,\"two\nlines\nthree\"\n", "Data Error", ":3"},
    {"CsvCarriageReturns", "in.csv", "lon,lat,name\r1,2,x\r\r1,north,y\r", "Data Error", ":4"},
    {"CsvQuoteNotClosed", "in.csv", "lon,lat,name\r\n1,2,\"open\r\n\r\n", "Data Error", ":2"},
    // Binary files count records: a skipped one, a POI, then the bad one.
    {"OverlayUnsupportedRecord", "in.ov2", Byte(1) + std::string(20, 'x') + OverlayPoi("Mill") + Byte(7) + "rest",
     "Pinrex Error", ":3"},
    {"OverlayCutShort", "in.ov2", OverlayPoi("Mill") + OverlayPoi("Cut").substr(0, 9), "Data Error", ":2"},
    {"PushpinCutShort", "in.psp", PushpinHeader(3) + kPlainPin + kPlainPin.substr(0, 10), "Data Error", ":2"},
    {"PushpinHeaderCutShort", "in.psp", PushpinHeader(1).substr(0, 20), "Data Error", ""},
};

class ErrorSourceTest : public test::ProgramTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(ErrorSourceTest, NamesTheFileAndTheRecord) {
    const SourceCase& c = GetParam();
    const std::string path = writeFile(c.file, c.bytes);
    openFile(path);
    ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{c.title});
    const auto& box = backend().messageBoxes[0];
    EXPECT_EQ(box.source, path + c.place);
    if (*c.place != '\0') {
        EXPECT_EQ(box.text.find(path + c.place), std::string::npos) << "the box itself keeps its own text";
    }
    EXPECT_EQ(RecordedFailure(), FailureKind::DataError);
    EXPECT_TRUE(QuitRequested());
}

INSTANTIATE_TEST_SUITE_P(Readers, ErrorSourceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, StorageLimitNamesTheLineThatDidNotFit) {
    for (int i = 0; i < kDefaultPoiCapacity - 1; ++i) AddEntry();
    const std::string path = writeFile("in.asc", ";* two more\r\n-1.5, 51.5, \"fits\"\r\n-1.5, 51.5, \"no room\"\r\n");
    appendFile(path);
    ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Storage limit"});
    EXPECT_EQ(backend().messageBoxes[0].source, path + ":3");
    EXPECT_EQ(RecordedFailure(), FailureKind::StorageLimit);
    EXPECT_EQ(PoiCount(), kDefaultPoiCapacity);
}

TEST_F(ProgramTest, FileErrorsNameTheirFileInTheirTextOnly) {
    const std::string path = pathIn("missing.asc");
    openFile(path);
    ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
    EXPECT_EQ(backend().messageBoxes[0].source, "");
    EXPECT_EQ(RecordedFailure(), FailureKind::InputUnreadable);
    EXPECT_FALSE(QuitRequested());
}

}  // namespace
}  // namespace wms
