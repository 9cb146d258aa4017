// A writer never changes the table: the option values it fills into unset
// fields (identifiers, dates, times, altitudes, symbols) and the code-page form
// of UTF-8 texts belong to its own copy of each record. So a save in one format
// leaves nothing behind that a later save in another would write.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/reporter.hpp"
#include "formats/format_table.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

// Every byte of every entry, padding included (entries are built whole, so
// their bytes are defined): a writer that touched any field shows here.
std::string TableBytes(const PoiTable& table) {
    std::string bytes;
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& entry = table.Poi(i);
        bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
    return bytes;
}

void FillRandomly(PoiTable& table, Reporter& reporter, std::size_t count, std::mt19937& random) {
    const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(1, 100)(random) <= percent; };
    const std::vector<std::string> texts = {"", "Inn", "Łódź Straße", "\"quoted\", with comma", "tab\there",
                                            "北京", std::string(140, 'n'), "caf\xE9"};
    const auto text = [&] { return texts[std::uniform_int_distribution<std::size_t>(0, texts.size() - 1)(random)]; };
    table.setCapacity(static_cast<std::int32_t>(std::max<std::size_t>(count, 1)));
    for (std::size_t i = 0; i < count; ++i) {
        PoiEntry& entry = *AddEntry(table, reporter);
        entry.latitude = std::uniform_real_distribution<double>(49.0, 60.0)(random);
        entry.longitude = std::uniform_real_distribution<double>(-8.0, 2.0)(random);
        entry.name = text();
        entry.comment = text();
        entry.textIsUtf8 = chance(50);
        if (chance(50)) entry.ident = "ID" + std::to_string(i);
        if (chance(30)) entry.date = "14-JUN-03";
        if (chance(30)) entry.time = "16:06:00";
        if (chance(30)) entry.altitude = static_cast<std::int32_t>(i % 500);
        if (chance(30)) entry.proximity = 12.5f;
        if (chance(30)) entry.symbol = static_cast<std::int32_t>(i % 20);
    }
}

class WritersLeaveTheTable : public ProgramTest {};

// Every writer, with the settings that change what it writes, over tables of
// sizes across the table's block boundaries.
TEST_F(WritersLeaveTheTable, EveryWriterLeavesEveryByteOfTheTable) {
    std::mt19937 random(20261217);
    const std::size_t first = PoiTable::kFirstBlockEntries;
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, first - 1, first, first + 1, 3 * first + 7}) {
        for (const WriterFormat& writer : WriterFormats()) {
            for (int variant = 0; variant < 3; ++variant) {
                PoiTable table;
                SilentReporter reporter;
                FillRandomly(table, reporter, count, random);
                ConverterSettings settings;
                settings.AscCoordMode = variant == 1;
                settings.OverlayIndex = variant == 1;
                settings.TextCodePage = variant == 2 ? "ISO-8859-2" : std::string(kDefaultCodePage);
                const std::string before = TableBytes(table);
                OutputFile out(pathIn("out." + std::string(writer.extension)), reporter);
                writer.write(table, out, settings, reporter);
                ASSERT_EQ(TableBytes(table), before)
                    << "." << writer.extension << " variant " << variant << " with " << count << " entries";
                EXPECT_EQ(reporter.RecordedFailure(), FailureKind::None) << writer.extension;
            }
        }
    }
}

// Saved as waypoints, which fill a date and time into entries without, and then
// as GPX: the GPX file gives no time to the points that never had one.
TEST_F(WritersLeaveTheTable, AWaypointSaveGivesNoTimeToALaterGpxSave) {
    openFile(writeFile("pubs.asc", "-0.125, 51.5, \"Lamb\"\r\n-1.25, 52.25, \"Crown\"\r\n"));
    ASSERT_TRUE(readWholeWithoutBox(2));
    saveFile(pathIn("pubs.wpt"));
    const std::string waypoints = readFile(pathIn("pubs.wpt"));
    EXPECT_NE(waypoints.find(GarminOptions().date.str()), std::string::npos) << waypoints;
    saveFile(pathIn("pubs.gpx"));
    const std::string gpx = readFile(pathIn("pubs.gpx"));
    EXPECT_NE(gpx.find("Crown"), std::string::npos);
    EXPECT_EQ(gpx.find("<time>"), std::string::npos) << gpx;
    EXPECT_EQ(gpx.find("<ele>"), std::string::npos) << gpx;
    EXPECT_TRUE(backend().messageBoxes.empty());
}

}  // namespace
}  // namespace wms
