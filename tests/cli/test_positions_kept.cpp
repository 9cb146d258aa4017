// Overlays of random whole-unit positions through the converter: merged, run
// through every filter with values that keep every entry, and indexed, each
// position is written exactly as it was read.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/convert_run.hpp"
#include "tests/formats/overlay_records.hpp"

namespace wms {
namespace {

// The type 2 records of an overlay, its index records left out, in any order.
std::multiset<std::string> Records(const std::string& bytes) {
    std::multiset<std::string> records;
    for (std::size_t at = 0; at + 5 <= bytes.size();) {
        if (bytes[at] == '\x01') {
            at += 21;
            continue;
        }
        const auto length = static_cast<std::size_t>(test::Int32At(bytes, at + 1));
        records.insert(bytes.substr(at, length));
        at += length;
    }
    return records;
}

using PositionsKeptTest = test::ConvertFolderTest;

TEST_F(PositionsKeptTest, MergesFiltersAndTheIndexWriteEveryPositionAsRead) {
    std::mt19937 random(5232023);
    const std::vector<std::vector<std::string>> runs = {
        {},
        {"--ov2-index"},
        {"--sort", "lat"},
        {"--sort", "name", "--ov2-index"},
        {"--bbox", "-90,-180,90,180"},
        {"--within", "0,0,20100"},  // half the Earth's circumference is 20015 km
        {"--dedupe", "0", "--sort", "lon"},
    };
    for (int k = 0; k < 6; ++k) {
        const std::string first = test::RandomOverlay(random, 1 + random() % 300);
        const std::string second = test::RandomOverlay(random, random() % 60, "Q");
        const std::string a = write("a.ov2", first), b = write("b.ov2", second);
        for (const std::vector<std::string>& options : runs) {
            std::vector<std::string> arguments = options;
            arguments.insert(arguments.end(), {a, b, path("out.ov2")});
            const test::ConvertRun run = test::Convert(arguments);
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            const std::string written = read(path("out.ov2"));
            if (options.empty()) {
                EXPECT_EQ(written, first + second);
            } else {
                EXPECT_EQ(Records(written), Records(first + second)) << options.front();
            }
        }
    }
}

}  // namespace
}  // namespace wms
