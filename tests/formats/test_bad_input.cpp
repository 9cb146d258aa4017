// What every reader does with bad input, and what every save does when the disk
// lets it down: the cases the README's "Bad input" section promises.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_io.hpp"
#include "core/message_log.hpp"
#include "formats/format_table.hpp"
#include "tests/formats/binary_bytes.hpp"
#include "core/failure.hpp"
#include "tests/test_support.hpp"

namespace wms {

// Names a reader by its extension in test output.
void PrintTo(const ReaderFormat& reader, std::ostream* out) { *out << '.' << reader.extension; }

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

// A reproducible run of arbitrary bytes.
std::string Garbage(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Every field of an entry, floats to the bit, for comparing whole entries.
std::string EntryText(const PoiEntry& e) {
    std::ostringstream text;
    text << std::hexfloat << '[' << e.ident.view() << '|' << e.longitude << '|' << e.latitude << '|' << e.date.view()
         << '|' << e.time.view() << '|' << e.altitude << '|' << e.name.view() << '|' << e.comment.view() << '|'
         << e.proximity << '|' << e.symbol << ']';
    return text.str();
}

std::vector<std::string> TableText() {
    std::vector<std::string> entries;
    for (int i = 1; i <= PoiCount; ++i) entries.push_back(EntryText(Poi(i)));
    return entries;
}

// Every reader of the format table, each with its fixtures (the files under
// tests/fixtures that end in its extension): a reader added to the table is
// tested here as soon as it has fixtures.
class EveryReaderTest : public ProgramTest, public ::testing::WithParamInterface<ReaderFormat> {
protected:
    std::string extension() const { return std::string(GetParam().extension); }

    // Reads bytes as a file of this reader's kind into the table as it is.
    void append(const std::string& bytes) {
        backend().messageBoxes.clear();
        QuitRequested = false;
        appendFile(writeFile("input." + extension(), bytes));
    }

    // The first fixture that reads without a message into at least two entries.
    std::string cleanFixture() {
        for (const std::string& file : test::FixturesOf(extension())) {
            ClearTable();
            append(readFile(file));
            if (backend().messageBoxes.empty() && !QuitRequested && PoiCount >= 2) return file;
        }
        return "";
    }
};

INSTANTIATE_TEST_SUITE_P(FormatTable, EveryReaderTest, ::testing::ValuesIn(ReaderFormats().begin(), ReaderFormats().end()),
                         [](const auto& info) { return std::string(info.param.extension); });

TEST_P(EveryReaderTest, AMissingFileIsReportedAndTheTableKept) {
    AddEntry()->name = "kept";
    const std::string missing = pathIn("missing." + extension());
    appendFile(missing);
    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
    EXPECT_EQ(backend().messageBoxes.at(0).text, "Cannot open " + missing + "\rNo such file or directory");
    EXPECT_EQ(PoiCount, 1);
    EXPECT_EQ(Poi(1).name.str(), "kept");
    EXPECT_FALSE(QuitRequested);
}

TEST_P(EveryReaderTest, AnEmptyFileAddsNothingAndSaysNothing) {
    openFile(writeFile("empty." + extension(), ""));
    EXPECT_EQ(PoiCount, 0);
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_FALSE(QuitRequested);
}

TEST_P(EveryReaderTest, GarbageIsReportedAsADataErrorOrIgnoredNeverMore) {
    const std::set<std::string> reports = {"Data Error", "Pinrex Error", "Storage limit", "Error"};
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        ClearTable();
        append(Garbage(4096, seed));
        ASSERT_GE(PoiCount, 0);
        ASSERT_LE(PoiCount, kPoiCapacity);
        for (const auto& title : backend().messageTitles()) {
            EXPECT_TRUE(reports.count(title)) << "seed " << seed << ": " << title;
        }
        // Whatever was reported ends the run; nothing reported leaves it going.
        EXPECT_EQ(QuitRequested, !backend().messageBoxes.empty()) << "seed " << seed;
    }
}

// Every fixture cut at every length: the entries before the cut are read as
// in the whole file (only the last one read may differ, being cut itself), no
// more are made up, and a report always ends the run.
TEST_P(EveryReaderTest, AFixtureCutAnywhereKeepsTheEntriesBeforeTheCut) {
    const auto fixtures = test::FixturesOf(extension());
    ASSERT_FALSE(fixtures.empty()) << "no file under tests/fixtures ends in ." << extension();
    for (const std::string& file : fixtures) {
        const std::string bytes = readFile(file);
        ClearTable();
        append(bytes);
        const std::vector<std::string> whole = TableText();
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            ClearTable();
            append(bytes.substr(0, length));
            const std::vector<std::string> cut = TableText();
            const std::string where = file + " cut to " + std::to_string(length) + " bytes";
            ASSERT_LE(cut.size(), whole.size() + 1) << where;
            for (std::size_t i = 0; i + 1 < cut.size(); ++i) ASSERT_EQ(cut[i], whole.at(i)) << where << ", entry " << i + 1;
            ASSERT_EQ(QuitRequested, !backend().messageBoxes.empty()) << where;
        }
    }
}

// A file that fills the table exactly is read without a message; one entry
// more shows the "Storage limit" box, keeps what was held and what fitted, and
// ends the run.
TEST_P(EveryReaderTest, StopsAtTheStorageLimitCountingTheEntriesHeld) {
    const std::string fixture = cleanFixture();
    ASSERT_FALSE(fixture.empty()) << "no file under tests/fixtures ends in ." << extension()
                                  << " and reads without a message into two entries or more";
    const std::vector<std::string> whole = TableText();
    const int size = static_cast<int>(whole.size());

    for (const int held : {kPoiCapacity - size, kPoiCapacity - size + 1}) {
        SCOPED_TRACE(std::to_string(held) + " entries held");
        ClearTable();
        for (int i = 0; i < held; ++i) AddEntry()->name = "held";
        append(readFile(fixture));
        ASSERT_EQ(PoiCount, kPoiCapacity);
        EXPECT_EQ(Poi(held).name.str(), "held");
        const int fitted = kPoiCapacity - held;
        EXPECT_EQ(EntryText(Poi(kPoiCapacity)), whole.at(static_cast<std::size_t>(fitted - 1)));
        if (fitted == size) {
            EXPECT_TRUE(backend().messageBoxes.empty());
            EXPECT_FALSE(QuitRequested);
        } else {
            ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Storage limit"});
            EXPECT_EQ(backend().messageBoxes[0].text, "Too many POI entries in file.\rMaximum is 10000");
            EXPECT_TRUE(QuitRequested);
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
    for (const auto& writer : WriterFormats()) {
        const std::string extension(writer.extension);
        ResetProgramState();
        backend().messageBoxes.clear();
        InputFileName = pathIn("in.ov2");
        FillTable(5000);
        const std::string target = writeFile("out." + extension, "earlier contents");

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
