// What every reader does with bad input, and what every save does when the disk
// lets it down: the cases the README's "Bad input" section promises.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/file_io.hpp"
#include "core/message_log.hpp"
#include "tests/formats/binary_bytes.hpp"
#include "core/failure.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

// One well-formed record of each text format, without its line end.
struct TextFormat {
    const char* extension;
    const char* record;
    const char* name;  // the name the record gives
};
const TextFormat kTextFormats[] = {
    {"asc", "-1.50000,  51.50000, \"Mill\", \"Old mill\"", "Mill"},
    {"mxf", "  51.50000,  -1.50000, \"Mill\", \"WPT1\", \"Old mill\", ff0000, 23", "Mill"},
    {"wpt", "W WPT1       N5130.0000 W00130.0000 14-JUN-03 16:06:00 -9999 Mill                                    "
            "0.00000E+00  2",
     "Mill"},
    {"txt", "Waypoint\tWPT1\tMill\t\tN51.50000 W1.50000\t35 m\t\t0 m", "Mill"},
};

const char* const kReaders[] = {"asc", "ov2", "mxf", "wpt", "psp", "txt", "gpx", "kml", "csv"};

// A reproducible run of arbitrary bytes.
std::string Garbage(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<char>(seed >> 24);
    }
    return bytes;
}

TEST_F(ProgramTest, AMissingFileIsReportedAndTheTableKept) {
    for (const char* extension : kReaders) {
        backend().messageBoxes.clear();
        ClearTable();
        AddEntry()->name = "kept";
        const std::string missing = pathIn(std::string("missing.") + extension);
        appendFile(missing);
        EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"}) << extension;
        EXPECT_EQ(backend().messageBoxes.at(0).text, "Cannot open " + missing + "\rNo such file or directory");
        EXPECT_EQ(PoiCount, 1) << extension;
        EXPECT_EQ(Poi(1).name.str(), "kept");
        EXPECT_FALSE(QuitRequested) << extension;
    }
}

TEST_F(ProgramTest, AnEmptyFileAddsNothingAndSaysNothing) {
    for (const char* extension : kReaders) {
        openFile(writeFile(std::string("empty.") + extension, ""));
        EXPECT_EQ(PoiCount, 0) << extension;
        EXPECT_TRUE(backend().messageBoxes.empty()) << extension;
        EXPECT_FALSE(QuitRequested) << extension;
    }
}

TEST_F(ProgramTest, GarbageIsReportedAsADataErrorOrIgnoredNeverMore) {
    const std::set<std::string> reports = {"Data Error", "Pinrex Error", "Storage limit", "Error"};
    for (const char* extension : kReaders) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            backend().messageBoxes.clear();
            QuitRequested = false;
            openFile(writeFile(std::string("garbage.") + extension, Garbage(4096, seed)));
            ASSERT_GE(PoiCount, 0);
            ASSERT_LE(PoiCount, kPoiCapacity);
            for (const auto& title : backend().messageTitles()) {
                EXPECT_TRUE(reports.count(title)) << extension << " seed " << seed << ": " << title;
            }
            // Whatever was reported ends the run; nothing reported leaves it going.
            EXPECT_EQ(QuitRequested, !backend().messageBoxes.empty()) << extension << " seed " << seed;
        }
    }
}

TEST_F(ProgramTest, AnOversizedLineIsReadToItsFirst256Characters) {
    for (const auto& format : kTextFormats) {
        const std::string padding = ", " + std::string(1 << 20, 'x');
        const std::string file =
            std::string(format.record) + padding + "\r\n" + format.record + "\r\n";
        openFile(writeFile(std::string("long.") + format.extension, file));
        EXPECT_TRUE(backend().messageBoxes.empty()) << format.extension;
        ASSERT_EQ(PoiCount, 2) << format.extension;
        EXPECT_EQ(Poi(2).name.str(), format.name) << format.extension;
        EXPECT_FLOAT_EQ(Poi(2).latitude, 51.5f) << format.extension;
        EXPECT_FLOAT_EQ(Poi(2).longitude, -1.5f) << format.extension;
    }
}

TEST_F(ProgramTest, ATextFileCutShortInItsLastRecordIsADataError) {
    for (const auto& format : kTextFormats) {
        backend().messageBoxes.clear();
        QuitRequested = false;
        const std::string record = format.record;
        openFile(writeFile(std::string("cut.") + format.extension, record + "\r\n" + record.substr(0, 18)));
        EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"}) << format.extension;
        EXPECT_TRUE(QuitRequested);
        EXPECT_EQ(Poi(1).name.str(), format.name) << format.extension;
    }
}

TEST_F(ProgramTest, ABinaryFileCutShortIsReportedOnceAndThePartialEntryLeftOut) {
    using test::Byte;
    using test::Int32Bytes;
    const std::string overlayRecord = Byte(2) + Int32Bytes(18) + Int32Bytes(-150000) + Int32Bytes(5150000) + "Mill" + Byte(0);
    const std::string pushpinHeader = std::string(12, '\0') + Int32Bytes(2) + std::string(16, '\0');
    const std::string pin = Int32Bytes(1) + Byte(0) + test::DoubleBytes(0.9) + test::DoubleBytes(-0.026) +
                            Int32Bytes(0) + Int32Bytes(0) + Byte(4) + std::string("M\0i\0l\0l\0", 8) + Byte(-1) + Byte(0);
    const struct {
        const char* extension;
        std::string bytes;
    } cases[] = {
        {"ov2", overlayRecord + overlayRecord.substr(0, 11)},
        {"psp", pushpinHeader + pin + pin.substr(0, 20)},
    };
    for (const auto& c : cases) {
        backend().messageBoxes.clear();
        QuitRequested = false;
        openFile(writeFile(std::string("cut.") + c.extension, c.bytes));
        EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"}) << c.extension;
        EXPECT_NE(backend().messageBoxes.at(0).text.find("byte offset"), std::string::npos);
        EXPECT_EQ(PoiCount, 1) << c.extension;
        EXPECT_TRUE(QuitRequested);
    }
}

void FillTable(int entries) {
    for (int i = 0; i < entries; ++i) {
        PoiEntry* entry = AddEntry();
        entry->name = "A name long enough to fill the disk quickly";
        entry->longitude = -1.5f;
        entry->latitude = 51.5f;
    }
}

TEST_F(ProgramTest, EveryWriterLeavesTheEarlierFileIntactWhenTheDiskFills) {
    for (const char* extension : {"ov2", "mxf", "wpt", "asc", "csv", "tab"}) {
        ResetProgramState();
        backend().messageBoxes.clear();
        InputFileName = pathIn("in.ov2");
        FillTable(5000);
        const std::string target = writeFile(std::string("out.") + extension, "earlier contents");

        // A file-size limit makes writes come up short, as a full disk does.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        saveFile(target);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        EXPECT_EQ(readFile(target), "earlier contents") << extension;
        EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"}) << extension;
        EXPECT_EQ(MessageLog.count, 1) << extension;  // the output line, and no count line
        EXPECT_FALSE(std::filesystem::exists(pathIn(std::string("out.bmp"))));
        std::filesystem::remove(target);
    }
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
        ADD_FAILURE() << "left behind: " << entry.path();
    }
}

TEST_F(ProgramTest, SavingIntoAFolderThatCannotHoldTheFileIsReported) {
    InputFileName = pathIn("in.ov2");
    FillTable(1);
    const std::string notAFolder = writeFile("plain-file", "x");
    const struct {
        std::string target;
        const char* reason;
    } cases[] = {
        {pathIn("no/such/folder/out.ov2"), "No such file or directory"},
        {notAFolder + "/out.wpt", "Not a directory"},
        {"/proc/out.csv", ""},
    };
    for (const auto& c : cases) {
        backend().messageBoxes.clear();
        saveFile(c.target);
        ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"}) << c.target;
        EXPECT_NE(backend().messageBoxes[0].text.find(c.target), std::string::npos);
        EXPECT_NE(backend().messageBoxes[0].text.find(c.reason), std::string::npos) << backend().messageBoxes[0].text;
        EXPECT_EQ(RecordedFailure(), FailureKind::OutputUnwritable);
    }
}

}  // namespace
}  // namespace wms
