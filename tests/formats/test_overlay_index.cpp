// Indexed overlays: the nested area records the writer puts around groups of
// entries, walked byte by byte; the entries read back by our reader and by
// GPSBabel; and re-indexing an indexed file.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "formats/overlay.hpp"
#include "tests/formats/binary_bytes.hpp"
#include "tests/formats/overlay_records.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::Byte;
using test::Int32At;
using test::Int32Bytes;

// An entry as an overlay record holds it.
using Written = std::tuple<std::int32_t, std::int32_t, std::string>;  // longitude, latitude, name

struct Box {
    std::int32_t east, north, west, south;
};

// What a walk of an indexed file found.
struct Walk {
    int blocks = 0;
    std::vector<Written> entries;
};

// Walks the block whose index record starts at `at` and checks it: it ends no
// later than `limit`, its size is exactly its record plus what follows up to its
// end, it holds either two blocks split across the axis or at most 20 entries,
// and its corners are the least box around every entry in it. Returns its end.
std::size_t WalkBlock(const std::string& bytes, std::size_t at, std::size_t limit, bool acrossLongitude, Walk& walk,
                      Box& box) {
    if (at + 21 > limit || bytes[at] != '\x01') {
        ADD_FAILURE() << "no index record at " << at;
        return limit;
    }
    const std::size_t end = at + static_cast<std::size_t>(Int32At(bytes, at + 1));
    box = {Int32At(bytes, at + 5), Int32At(bytes, at + 9), Int32At(bytes, at + 13), Int32At(bytes, at + 17)};
    ++walk.blocks;
    if (end > limit) {
        ADD_FAILURE() << "the block at " << at << " runs past its parent's end";
        return limit;
    }
    const std::size_t firstEntry = walk.entries.size();
    std::vector<Box> children;
    std::size_t p = at + 21;
    while (p < end) {
        if (bytes[p] == '\x01') {
            children.push_back({});
            p = WalkBlock(bytes, p, end, !acrossLongitude, walk, children.back());
        } else if (bytes[p] == '\x02' && p + 14 <= end) {
            const auto length = static_cast<std::size_t>(Int32At(bytes, p + 1));
            const std::size_t zero = bytes.find('\0', p + 13);
            walk.entries.emplace_back(Int32At(bytes, p + 5), Int32At(bytes, p + 9), bytes.substr(p + 13, zero - p - 13));
            EXPECT_EQ(length, zero + 1 - p) << "record at " << p;
            p += length;
        } else {
            ADD_FAILURE() << "unexpected byte " << int(bytes[p]) << " at " << p;
            return end;
        }
    }
    EXPECT_EQ(p, end) << "the size of the block at " << at << " is not exact";

    const std::size_t ownEntries = walk.entries.size() - firstEntry;
    if (children.empty()) {
        EXPECT_GE(ownEntries, 1u);
        EXPECT_LE(ownEntries, 20u) << "block at " << at;
    } else {
        EXPECT_EQ(children.size(), 2u) << "block at " << at;
        if (children.size() == 2) {
            // The halves meet at the median of the axis of this level.
            if (acrossLongitude) {
                EXPECT_LE(children[0].east, children[1].west);
            } else {
                EXPECT_LE(children[0].north, children[1].south);
            }
        }
    }
    // The corners are exactly the extremes of the coordinates written below them.
    Box least{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    for (std::size_t i = firstEntry; i < walk.entries.size(); ++i) {
        const auto& [longitude, latitude, name] = walk.entries[i];
        least = {std::max(least.east, longitude), std::max(least.north, latitude), std::min(least.west, longitude),
                 std::min(least.south, latitude)};
    }
    EXPECT_EQ(box.east, least.east) << "block at " << at;
    EXPECT_EQ(box.north, least.north) << "block at " << at;
    EXPECT_EQ(box.west, least.west) << "block at " << at;
    EXPECT_EQ(box.south, least.south) << "block at " << at;
    return end;
}

// Walks a whole indexed file: one block that ends where the file ends.
Walk WalkIndexedFile(const std::string& bytes) {
    Walk walk;
    Box box{};
    if (!bytes.empty()) {
        EXPECT_EQ(WalkBlock(bytes, 0, bytes.size(), true, walk, box), bytes.size());
    }
    return walk;
}

std::multiset<Written> Sorted(const std::vector<Written>& entries) { return {entries.begin(), entries.end()}; }

// The records of a file of type 2 records alone.
std::vector<Written> WalkPlainFile(const std::string& bytes) {
    std::vector<Written> entries;
    for (std::size_t p = 0; p + 14 <= bytes.size();) {
        const std::size_t zero = bytes.find('\0', p + 13);
        entries.emplace_back(Int32At(bytes, p + 5), Int32At(bytes, p + 9), bytes.substr(p + 13, zero - p - 13));
        p = zero + 1;
    }
    return entries;
}

class OverlayIndexTest : public test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        SetInputFileName(pathIn("input.ov2"));  // Save needs an input chosen first
        OverlayIndex() = true;
    }

    static void AddPoi(const std::string& name, double longitude, double latitude) {
        PoiEntry* entry = AddEntry();
        entry->name = name;
        entry->longitude = longitude;
        entry->latitude = latitude;
    }

    // n entries scattered over both hemispheres, with repeated positions and
    // coordinates that truncate toward zero.
    static void FillTable(int n) {
        for (int i = 0; i < n; ++i) {
            const float longitude = i % 17 == 0 ? -0.000019f : static_cast<float>(((i * 7919) % 3600) / 10.0 - 180.0);
            const float latitude = i % 13 == 0 ? 51.5f : static_cast<float>(((i * 104729) % 1800) / 10.0 - 90.0) + 0.000019f;
            AddPoi("P" + std::to_string(i + 1) + std::string(static_cast<std::size_t>(i % 5), 'x'), longitude, latitude);
        }
    }

    // The table as the writer puts it in records: coordinates truncated toward zero.
    static std::multiset<Written> TableAsWritten() {
        std::vector<Written> entries;
        for (int i = 1; i <= PoiCount(); ++i) {
            entries.emplace_back(static_cast<std::int32_t>(static_cast<double>(Poi(i).longitude) * 100000.0),
                                 static_cast<std::int32_t>(static_cast<double>(Poi(i).latitude) * 100000.0),
                                 Poi(i).name.str());
        }
        return Sorted(entries);
    }

    std::string saveOverlay(const std::string& name) {
        saveFile(pathIn(name));
        return readFile(pathIn(name));
    }
};

TEST_F(OverlayIndexTest, BlocksNestWithExactSizesAndCornersAroundEveryEntry) {
    const struct {
        int entries;
        int blocks;
    } cases[] = {{0, 0}, {1, 1}, {20, 1}, {21, 3}, {40, 3}, {41, 5}, {1000, 127}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        test::StartFreshRun();
        ProgramFolder = test::RuntimeFolder();
        OverlayIndex() = true;
        SetInputFileName(pathIn("input.ov2"));
        backend().messageBoxes.clear();
        FillTable(c.entries);
        const std::string bytes = saveOverlay("indexed.ov2");
        EXPECT_TRUE(backend().messageBoxes.empty());
        const Walk walk = WalkIndexedFile(bytes);
        EXPECT_EQ(walk.blocks, c.blocks);
        EXPECT_EQ(Sorted(walk.entries), TableAsWritten());

        // Our reader skips the index and gets every entry back, each within the
        // 32-bit float's step of what the file holds.
        std::map<std::string, std::pair<std::int32_t, std::int32_t>> inFile;
        for (const auto& [longitude, latitude, name] : walk.entries) inFile[name] = {longitude, latitude};
        openFile(pathIn("indexed.ov2"));
        EXPECT_FALSE(QuitRequested());
        ASSERT_EQ(PoiCount(), c.entries);
        for (int i = 1; i <= PoiCount(); ++i) {
            const auto found = inFile.find(Poi(i).name.str());
            ASSERT_NE(found, inFile.end()) << Poi(i).name.str();
            EXPECT_LE(std::abs(std::lround(Poi(i).longitude * 1e5) - found->second.first), 1);
            EXPECT_LE(std::abs(std::lround(Poi(i).latitude * 1e5) - found->second.second), 1);
            inFile.erase(found);
        }
    }
}

TEST_F(OverlayIndexTest, OneEntryGetsOneBlockAroundIt) {
    AddPoi("AB", 1.5f, 51.25f);
    const std::string record("\x02\x10\x00\x00\x00\xF0\x49\x02\x00\x88\x33\x4E\x00\x41\x42\x00", 16);
    const std::string corner = Int32Bytes(150000) + Int32Bytes(5125000);
    EXPECT_EQ(saveOverlay("one.ov2"), Byte(1) + Int32Bytes(21 + 16) + corner + corner + record);
}

TEST_F(OverlayIndexTest, CornersEncloseTheTruncatedCoordinates) {
    // Truncation moves each written value toward zero, so the corners come from
    // the written values, never from the table's.
    AddPoi("w", -0.000019f, -0.000019f);
    AddPoi("e", 0.000019f, 0.000019f);
    AddPoi("se", 2.5f, -3.25f);
    const std::string bytes = saveOverlay("corners.ov2");
    EXPECT_EQ(bytes.substr(5, 16), Int32Bytes(250000) + Int32Bytes(1) + Int32Bytes(-1) + Int32Bytes(-325000));
    WalkIndexedFile(bytes);
}

TEST_F(OverlayIndexTest, ReindexingAnIndexedFileKeepsOnlyTheNewIndex) {
    FillTable(300);
    const std::string first = saveOverlay("first.ov2");

    // Blocks of another layout in the input (an outer one around all, and an
    // empty one) are skipped on reading and leave no trace in the output: the
    // same index around the same records, byte for byte.
    const std::string foreign = Byte(1) + Int32Bytes(21) + std::string(16, '\x7F');
    openFile(writeFile("foreign.ov2", foreign + Byte(1) + Int32Bytes(999) + std::string(16, '\0') + first));
    ASSERT_EQ(PoiCount(), 300);
    EXPECT_EQ(saveOverlay("again.ov2"), first);
}

// Overlays of random whole-unit positions: indexing keeps every record as it was
// read, and an indexed file read and indexed again is the same file, on every
// one of five trips.
TEST_F(OverlayIndexTest, IndexingKeepsEveryRecordAndReindexingEveryByte) {
    std::mt19937 random(230523);
    for (int k = 0; k < 12; ++k) {
        const std::string plain = test::RandomOverlay(random, 1 + random() % 400);
        openFile(writeFile("plain.ov2", plain));
        const std::string indexed = saveOverlay("indexed.ov2");
        EXPECT_EQ(Sorted(WalkIndexedFile(indexed).entries), Sorted(WalkPlainFile(plain)));
        std::string bytes = indexed;
        for (int trip = 1; trip <= 5 && bytes == indexed; ++trip) {
            openFile(writeFile("in.ov2", bytes));
            bytes = saveOverlay("out.ov2");
            EXPECT_EQ(bytes, indexed) << "trip " << trip;
        }
    }
}

TEST_F(OverlayIndexTest, GpsBabelReadsEveryEntryOfAnIndexedFile) {
    if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0) GTEST_SKIP() << "gpsbabel not installed";
    FillTable(1000);
    saveOverlay("peer.ov2");
    const std::string csv = pathIn("peer.csv");
    const std::string command = "gpsbabel -i tomtom -f '" + pathIn("peer.ov2") + "' -o unicsv -F '" + csv + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // unicsv: a header line, then No,Latitude,Longitude,Name per entry.
    std::ifstream in(csv);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    std::multiset<std::string> names;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string name = line.substr(line.rfind(',') + 1);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        names.insert(name);
    }
    std::multiset<std::string> expected;
    for (int i = 1; i <= PoiCount(); ++i) expected.insert(Poi(i).name.str());
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace wms
