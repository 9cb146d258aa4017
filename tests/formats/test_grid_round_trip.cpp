// Grid references through the TomTom ASCII reader and writer: a reference read
// and written again is the same reference in every one of the 625 lettered
// 100-km squares, and repeated round trips never move a point.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

// The letters of the 5 x 5 arrangement, south row first, west column first.
constexpr std::string_view kLetters = "VWXYZQRSTULMNOPFGHJKABCDE";

std::string Digits(std::uint32_t value) {
    std::string text = std::to_string(value % 100000);
    return std::string(5 - text.size(), '0') + text;
}

// Grid lines for references in every 100-km square: its four corner metres and
// a few more spread over it by a fixed pseudo-random sequence.
std::string GridLines() {
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % 100000;
    };
    std::string lines;
    int n = 0;
    for (const char major : kLetters) {
        for (const char minor : kLetters) {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> metres = {
                {0, 0}, {99999, 99999}, {0, 99999}, {99999, 0}};
            for (int k = 0; k < 6; ++k) metres.emplace_back(next(), next());
            for (const auto& [east, north] : metres) {
                lines += std::string{major, minor} + ' ' + Digits(east) + ' ' + Digits(north) + ",\"P" +
                         std::to_string(++n) + "\"\r\n";
            }
        }
    }
    return lines;
}

class GridRoundTripTest : public test::ProgramTest {
protected:
    // Reads the lines as an .asc file and writes the table as grid references;
    // returns the record lines written (without the header and trailer).
    std::string trip(const std::string& lines) {
        std::tm moment{};
        moment.tm_year = 103;
        moment.tm_mon = 5;
        moment.tm_mday = 23;
        SetClockForTesting(moment);
        openFile(writeFile("in.asc", lines));
        EXPECT_TRUE(backend().messageBoxes.empty());
        AscCoordMode = true;
        saveFile(pathIn("out.asc"));
        std::string records;
        const std::string bytes = readFile(pathIn("out.asc"));
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = bytes.find('\n', start);
            const std::string line = bytes.substr(start, end - start + 1);
            if (line.front() != ';') records += line;
            start = end + 1;
        }
        return records;
    }
};

TEST_F(GridRoundTripTest, EveryReferenceInTheLetteredSquaresIsWrittenAsItWasRead) {
    const std::string lines = GridLines();
    const std::string written = trip(lines);
    ASSERT_EQ(PoiCount, 625 * 10);
    // Line by line, so that a failure names the reference.
    std::size_t a = 0, b = 0;
    int differing = 0;
    while (a < lines.size() && differing < 10) {
        const std::size_t endA = lines.find('\n', a), endB = written.find('\n', b);
        const std::string read = lines.substr(a, endA - a), wrote = written.substr(b, endB - b);
        if (read != wrote) {
            ADD_FAILURE() << "read " << read << "\nwrote " << wrote;
            ++differing;
        }
        a = endA + 1;
        b = endB == std::string::npos ? written.size() : endB + 1;
    }
}

TEST_F(GridRoundTripTest, RepeatedTripsNeverMoveAPoint) {
    // Positions written from longitude and latitude first, then taken round again.
    std::string lines;
    int n = 0;
    for (double latitude = 49.95; latitude < 60.9; latitude += 0.37) {
        for (double longitude = -8.1; longitude < 1.9; longitude += 0.41) {
            lines += std::to_string(longitude) + ", " + std::to_string(latitude) + ", \"P" + std::to_string(++n) +
                     "\"\r\n";
        }
    }
    lines += "-0.12462, 51.50073, \"Big Ben\"\r\n";
    const std::string first = trip(lines);
    std::string trips = first;
    for (int k = 0; k < 5; ++k) trips = trip(trips);
    EXPECT_EQ(trips, first);
}

}  // namespace
}  // namespace wms
