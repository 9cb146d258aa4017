// Grid references through the TomTom ASCII reader and writer: a reference read
// and written again is the same reference, on every one of five trips, across
// every one of the 625 lettered 100-km squares, and repeated round trips never
// move a point. The result must not hang on the last bit of any arithmetic, so
// these run in every build type and under the sanitizers.
#include <cstdint>
#include <algorithm>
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

// Grid lines for references across every 100-km square: its four corner metres,
// its centre, a lattice of 3 x 3 metres spread over it, and a few more from a
// fixed pseudo-random sequence.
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
                {0, 0}, {99999, 99999}, {0, 99999}, {99999, 0}, {50000, 50000}};
            for (const std::uint32_t east : {16667u, 49999u, 83333u}) {
                for (const std::uint32_t north : {16666u, 50001u, 83334u}) metres.emplace_back(east, north);
            }
            for (int k = 0; k < 4; ++k) metres.emplace_back(next(), next());
            for (const auto& [east, north] : metres) {
                lines += std::string{major, minor} + ' ' + Digits(east) + ' ' + Digits(north) + ",\"P" +
                         std::to_string(++n) + "\"\r\n";
            }
        }
    }
    return lines;
}

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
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
        SetCapacity(20000);  // every square's references in one file
        openFile(writeFile("in.asc", lines));
        EXPECT_TRUE(backend().messageBoxes.empty());
        AscCoordMode() = true;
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

TEST_F(GridRoundTripTest, EveryReferenceInEveryLetteredSquareIsWrittenAsItWasReadOnEveryTrip) {
    const std::string lines = GridLines();
    const std::vector<std::string> read = Lines(lines);
    ASSERT_EQ(read.size(), 625u * 18u);
    std::string written = lines;
    for (int pass = 1; pass <= 5; ++pass) {
        written = trip(written);
        ASSERT_EQ(PoiCount(), static_cast<int>(read.size()));
        // Line by line, so that a failure names the reference.
        const std::vector<std::string> wrote = Lines(written);
        ASSERT_EQ(wrote.size(), read.size()) << "trip " << pass;
        int differing = 0;
        for (std::size_t i = 0; i < read.size() && differing < 10; ++i) {
            if (read[i] == wrote[i]) continue;
            ADD_FAILURE() << "trip " << pass << ": read " << read[i] << "\nwrote " << wrote[i];
            ++differing;
        }
        if (differing > 0) break;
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
