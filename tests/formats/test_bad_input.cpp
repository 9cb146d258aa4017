// What every reader does with bad input, and what every save does when the disk
// lets it down: the cases the README's "Bad input" section promises.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

// The CSV reader's records follow a header line naming their columns, or
// stand alone in POI-Loader's form: longitude, latitude, "name", "comment".
const TextFormat kCsvFormat = {"csv", "-1.5,51.5,Mill", "Mill"};
constexpr std::string_view kCsvHeader = "lon,lat,name";
const TextFormat kPoiLoaderFormat = {"csv", "-1.5,51.5,\"Mill\",\"Old mill\"", "Mill"};

// The text formats with what each file holds before its records.
struct TextFile {
    const TextFormat& format;
    std::string_view header;
};
std::vector<TextFile> TextFiles() {
    std::vector<TextFile> files;
    for (const TextFormat& format : kTextFormats) files.push_back({format, ""});
    files.push_back({kCsvFormat, kCsvHeader});
    files.push_back({kPoiLoaderFormat, ""});
    return files;
}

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
    for (int i = 1; i <= PoiCount(); ++i) entries.push_back(EntryText(Poi(i)));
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
        test::CurrentDesktop().QuitRequested = false;
        appendFile(writeFile("input." + extension(), bytes));
    }

    // The first fixture that reads without a message into at least two entries.
    std::string cleanFixture() {
        for (const std::string& file : test::FixturesOf(extension())) {
            RunTable().clear();
            append(readFile(file));
            if (backend().messageBoxes.empty() && !QuitRequested() && PoiCount() >= 2) return file;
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
    EXPECT_EQ(PoiCount(), 1);
    EXPECT_EQ(Poi(1).name.str(), "kept");
    EXPECT_FALSE(QuitRequested());
}

TEST_P(EveryReaderTest, AnEmptyFileAddsNothingAndSaysNothing) {
    openFile(writeFile("empty." + extension(), ""));
    EXPECT_EQ(PoiCount(), 0);
    EXPECT_TRUE(backend().messageBoxes.empty());
    EXPECT_FALSE(QuitRequested());
}

TEST_P(EveryReaderTest, GarbageIsReportedAsADataErrorOrIgnoredNeverMore) {
    const std::set<std::string> reports = {"Data Error", "Pinrex Error", "Storage limit", "Error"};
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        RunTable().clear();
        append(Garbage(4096, seed));
        ASSERT_GE(PoiCount(), 0);
        ASSERT_LE(PoiCount(), kDefaultPoiCapacity);
        for (const auto& title : backend().messageTitles()) {
            EXPECT_TRUE(reports.count(title)) << "seed " << seed << ": " << title;
        }
        // Whatever was reported ends the run; nothing reported leaves it going.
        EXPECT_EQ(QuitRequested(), !backend().messageBoxes.empty()) << "seed " << seed;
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
        RunTable().clear();
        ClearRecordedFailure();
        append(bytes);
        // A file refused whole (UTF-16 text, say) is refused at any length too.
        if (RecordedFailure() == FailureKind::InputUnreadable) continue;
        const std::vector<std::string> whole = TableText();
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            RunTable().clear();
            append(bytes.substr(0, length));
            const std::vector<std::string> cut = TableText();
            const std::string where = file + " cut to " + std::to_string(length) + " bytes";
            ASSERT_LE(cut.size(), whole.size() + 1) << where;
            for (std::size_t i = 0; i + 1 < cut.size(); ++i) ASSERT_EQ(cut[i], whole.at(i)) << where << ", entry " << i + 1;
            ASSERT_EQ(QuitRequested(), !backend().messageBoxes.empty()) << where;
        }
    }
}

// What a reader does with a file it does with the same bytes through a pipe
// (a shell's "cat file |", a FIFO): it reads its input once, to the end.
TEST_P(EveryReaderTest, EveryFixtureReadsTheSameThroughAPipe) {
    for (const std::string& file : test::FixturesOf(extension())) {
        const std::string bytes = readFile(file);
        RunTable().clear();
        ClearRecordedFailure();
        append(bytes);
        const std::vector<std::string> whole = TableText();
        const std::vector<std::string> titles = backend().messageTitles();
        const FailureKind failure = RecordedFailure();

        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::thread writer([&] {
            // The reader may stop early (a data error): a write to the closed
            // pipe then fails instead of stopping the test program.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            std::string_view rest = bytes;
            while (!rest.empty()) {
                const ssize_t written = write(ends[1], rest.data(), rest.size());
                if (written <= 0) break;
                rest.remove_prefix(static_cast<std::size_t>(written));
            }
            close(ends[1]);
        });
        const std::string link = pathIn("pipe." + extension());
        std::filesystem::remove(link);
        std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(ends[0]), link);
        RunTable().clear();
        ClearRecordedFailure();
        backend().messageBoxes.clear();
        test::CurrentDesktop().QuitRequested = false;
        appendFile(link);
        close(ends[0]);  // a writer still waiting then sees the pipe closed
        writer.join();
        SCOPED_TRACE(file);
        EXPECT_EQ(TableText(), whole);
        EXPECT_EQ(backend().messageTitles(), titles);
        EXPECT_EQ(RecordedFailure(), failure);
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

    for (const int held : {kDefaultPoiCapacity - size, kDefaultPoiCapacity - size + 1}) {
        SCOPED_TRACE(std::to_string(held) + " entries held");
        RunTable().clear();
        for (int i = 0; i < held; ++i) AddEntry()->name = "held";
        append(readFile(fixture));
        ASSERT_EQ(PoiCount(), kDefaultPoiCapacity);
        EXPECT_EQ(Poi(held).name.str(), "held");
        const int fitted = kDefaultPoiCapacity - held;
        EXPECT_EQ(EntryText(Poi(kDefaultPoiCapacity)), whole.at(static_cast<std::size_t>(fitted - 1)));
        if (fitted == size) {
            EXPECT_TRUE(backend().messageBoxes.empty());
            EXPECT_FALSE(QuitRequested());
        } else {
            ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Storage limit"});
            EXPECT_EQ(backend().messageBoxes[0].text, "Too many POI entries in file.\rMaximum is 10000");
            EXPECT_TRUE(QuitRequested());
        }
    }
}

TEST_F(ProgramTest, AnOversizedLineIsReadToItsFirstPartAndTheNextLineAsUsual) {
    for (const auto& format : kTextFormats) {
        const std::string padding = ", " + std::string(1 << 20, 'x');
        const std::string file =
            std::string(format.record) + padding + "\r\n" + format.record + "\r\n";
        openFile(writeFile(std::string("long.") + format.extension, file));
        EXPECT_TRUE(backend().messageBoxes.empty()) << format.extension;
        ASSERT_EQ(PoiCount(), 2) << format.extension;
        EXPECT_EQ(Poi(2).name.str(), format.name) << format.extension;
        EXPECT_FLOAT_EQ(Poi(2).latitude, 51.5f) << format.extension;
        EXPECT_FLOAT_EQ(Poi(2).longitude, -1.5f) << format.extension;
    }
}

TEST_F(ProgramTest, ACarriageReturnAloneEndsALineToo) {
    for (const auto& [format, header] : TextFiles()) {
        backend().messageBoxes.clear();
        const std::string record = format.record;
        const std::string start = header.empty() ? "" : std::string(header) + "\r";
        // Old Mac files end every line with a CR; the last line may have none.
        for (const std::string& file : {start + record + "\r" + record + "\r", start + record + "\r\r" + record}) {
            openFile(writeFile(std::string("mac.") + format.extension, file));
            EXPECT_TRUE(backend().messageBoxes.empty()) << format.extension;
            ASSERT_EQ(PoiCount(), 2) << format.extension;
            EXPECT_EQ(Poi(2).name.str(), format.name) << format.extension;
            EXPECT_FLOAT_EQ(Poi(2).latitude, 51.5f) << format.extension;
        }
    }
}

// The text as UTF-16 or UTF-32, with or without a byte-order mark.
std::string Widened(std::string_view text, int width, bool bigEndian, bool mark) {
    std::string wide;
    const auto put = [&](unsigned code) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            wide.push_back(static_cast<char>((code >> shift) & 0xFF));
        }
    };
    if (mark) put(0xFEFF);
    for (const char c : text) put(static_cast<unsigned char>(c));
    return wide;
}

TEST_F(ProgramTest, UnicodeTextOfSixteenOrThirtyTwoBitsIsRefusedNamingTheEncoding) {
    const struct {
        int width;
        bool bigEndian;
        const char* name;
    } encodings[] = {{2, false, "UTF-16 (little-endian)"},
                     {2, true, "UTF-16 (big-endian)"},
                     {4, false, "UTF-32 (little-endian)"},
                     {4, true, "UTF-32 (big-endian)"}};
    for (const auto& [format, header] : TextFiles()) {
        for (const auto& encoding : encodings) {
            for (const bool mark : {true, false}) {
                backend().messageBoxes.clear();
                const std::string record = std::string(format.record) + "\r\n";
                const std::string start = header.empty() ? "" : std::string(header) + "\r\n";
                const std::string path =
                    writeFile(std::string("wide.") + format.extension,
                              Widened(start + record + record, encoding.width, encoding.bigEndian, mark));
                openFile(path);
                SCOPED_TRACE(std::string(format.extension) + " " + encoding.name + (mark ? " with mark" : ""));
                EXPECT_EQ(PoiCount(), 0);
                ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
                EXPECT_NE(backend().messageBoxes[0].text.find(path), std::string::npos);
                EXPECT_NE(backend().messageBoxes[0].text.find(encoding.name), std::string::npos)
                    << backend().messageBoxes[0].text;
                EXPECT_EQ(RecordedFailure(), FailureKind::InputUnreadable);
            }
        }
    }
}

TEST_F(ProgramTest, ADeviceIsRefusedAndNeverReadForever) {
    for (const ReaderFormat& format : ReaderFormats()) {
        for (const char* device : {"/dev/zero", "/dev/urandom"}) {
            backend().messageBoxes.clear();
            // A link named like a file of the format, as a user might make one.
            const std::string link = pathIn(std::string(device + 5) + "." + std::string(format.extension));
            std::filesystem::create_symlink(device, link);
            openFile(link);
            SCOPED_TRACE(link);
            EXPECT_EQ(PoiCount(), 0);
            ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"File Error"});
            EXPECT_EQ(backend().messageBoxes[0].text,
                      "Cannot open " + link + "\rThis is a device, not a file: only regular files and pipes are read.");
            EXPECT_EQ(RecordedFailure(), FailureKind::InputUnreadable);
        }
    }
}

// Whole files of each text format, each ending with its line end.
struct WholeFile {
    const char* extension;
    std::string bytes;
    bool symbolTold;  // whether a cut inside the symbol can be told (not in .mxf, where it is the last value)
};
std::vector<WholeFile> WholeFiles() {
    const std::string wptHeader =
        "H SOFTWARE NAME & VERSION\r\nI PCX5 2.00\r\nU LAT LON DM\r\n\r\n"
        "H IDNT   LATITUDE   LONGITUDE   DATE      TIME      ALT  DESCRIPTION         PROXIMITY SYMBOL\r\n";
    return {
        {"asc", ";* header\r\n  -0.12462,  51.50073, \"Big Ben\", \"Westminster\"\r\n   1.50000, -52.25000, \"Mill\"\r\n",
         true},
        {"mxf", "  50.71234,  -1.98765, \"Poole Quay\", \"QUAY\", \"Ferry, fuel\", ff0000, 23\r\n"
                "  50.68000,  -1.95500, \"Old Harry\", \"WPT2\", \"\", ff0000, 22\r\n",
         false},
        {"wpt", wptHeader +
                    "W 001        N5130.0000 W00007.5000 14-JUN-03 16:06:00    35 Home                       "
                    "             0.00000E+00  2\r\n"
                    "W BRIDGE     N5127.7279 W00018.0750 14-JUN-03 16:06:00 12345 Old bridge over the river, "
                    "north bank a 0.25000E+02  2\r\n",
         true},
        {"txt", "Grid\tLat/Lon hddd.ddddd\r\n\r\n"
                "Header\tName\tDescription\tType\tPosition\tAltitude\tDepth\tProximity\tDisplay Mode\tSymbol\r\n\r\n"
                "Waypoint\t001\tHome\tUser Waypoint\tN51.50000 W0.12500\t35 m\t\t0 m\tSymbol & Name\tFlag\r\n"
                "Waypoint\tBRIDGE\tOld bridge\tUser Waypoint\tN51.46213 W10.30125\t1234 m\t\t25 m\tName\tFlag\r\n",
         true},
        {"csv", "-0.12462,51.50073,\"Big Ben@30\",\"Westminster, \"\"tower\"\"\"\r\n  1.5 , -52.25 ,\"Mill\"\r\n", true},
    };
}

TEST_F(ProgramTest, ATextFileCutAnywhereGivesItsOwnValuesOrADataError) {
    for (const WholeFile& file : WholeFiles()) {
        openFile(writeFile(std::string("whole.") + file.extension, file.bytes));
        ASSERT_TRUE(backend().messageBoxes.empty()) << file.extension;
        std::vector<PoiEntry> whole;
        for (int i = 1; i <= PoiCount(); ++i) whole.push_back(Poi(i));
        for (std::size_t length = 1; length < file.bytes.size(); ++length) {
            backend().messageBoxes.clear();
            test::CurrentDesktop().QuitRequested = false;
            openFile(writeFile(std::string("cut.") + file.extension, file.bytes.substr(0, length)));
            SCOPED_TRACE(std::string(file.extension) + " cut after " + std::to_string(length) + " bytes");
            if (QuitRequested()) {
                EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"});
                continue;
            }
            // Read without a report: every number read is the number in the whole file.
            ASSERT_LE(static_cast<std::size_t>(PoiCount()), whole.size());
            for (int i = 1; i <= PoiCount(); ++i) {
                const PoiEntry& expected = whole[static_cast<std::size_t>(i - 1)];
                EXPECT_EQ(Poi(i).latitude, expected.latitude);
                EXPECT_EQ(Poi(i).longitude, expected.longitude);
                EXPECT_EQ(Poi(i).altitude, expected.altitude);
                EXPECT_EQ(Poi(i).proximity, expected.proximity);
                if (file.symbolTold) {
                    EXPECT_EQ(Poi(i).symbol, expected.symbol);
                }
            }
        }
    }
}

TEST_F(ProgramTest, ALastLineWithoutItsLineEndIsReadWhole) {
    for (WholeFile file : WholeFiles()) {
        file.bytes.resize(file.bytes.size() - 2);
        openFile(writeFile(std::string("unended.") + file.extension, file.bytes));
        EXPECT_TRUE(backend().messageBoxes.empty()) << file.extension;
        EXPECT_EQ(PoiCount(), 2) << file.extension;
        // Editors strip trailing blanks: a waypoint record without its padding is whole too.
        if (std::string_view(file.extension) == "wpt") {
            openFile(writeFile("stripped.wpt", file.bytes.substr(0, file.bytes.rfind("12345") + 5)));
            EXPECT_TRUE(backend().messageBoxes.empty());
            EXPECT_EQ(Poi(2).altitude, 12345);
        }
    }
}

TEST_F(ProgramTest, ATextFileCutShortInItsLastRecordIsADataError) {
    std::vector<TextFormat> formats(std::begin(kTextFormats), std::end(kTextFormats));
    formats.push_back(kPoiLoaderFormat);  // cut inside its quoted comment
    for (const auto& format : formats) {
        backend().messageBoxes.clear();
        test::CurrentDesktop().QuitRequested = false;
        const std::string record = format.record;
        openFile(writeFile(std::string("cut.") + format.extension, record + "\r\n" + record.substr(0, 18)));
        EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"}) << format.extension;
        EXPECT_TRUE(QuitRequested());
        EXPECT_EQ(Poi(1).name.str(), format.name) << format.extension;
    }
}

// Records a text reader cannot take whole: a "Data Error" naming the file's
// line and what is wrong, the run stopped (the converter's exit status 1, as
// for every reader), and the entries before the record kept.
TEST_F(ProgramTest, ABadTextRecordIsADataErrorNamingItsLine) {
    const std::string first = "-1.5,51.5,\"Mill\",\"Old mill\"\n";
    const struct {
        const char* name;
        const char* extension;
        std::string bytes;
        const char* says;  // "" where only the title is sure (binary bytes)
        const char* line;
    } cases[] = {
        {"POI-Loader longitude out of range", "csv", first + "181,2,\"c\",\"d\"\n", "Longitude value out of range", ":2"},
        {"POI-Loader latitude out of range", "csv", first + "1,-90.5,\"c\",\"d\"\n", "Latitude value out of range", ":2"},
        {"POI-Loader latitude not a number", "csv", first + "1,nan,\"c\"\n", "Cannot read the latitude", ":2"},
        {"POI-Loader fifth value", "csv", first + "\r\n3,4,\"c\",\"d\",\"e\"\r\n",
         "Record with 5 values in a file without a header", ":3"},
        {"POI-Loader one value", "csv", first + "5\n", "Record with 1 values in a file without a header", ":2"},
        // A name is what a cut inside the coordinates of the last line leaves out.
        {"POI-Loader without a name", "csv", first + "-0.12462,51.5", "Record with 2 values in a file without a header",
         ":2"},
        {"POI-Loader unclosed quote", "csv", first + "3,4,\"c,\"d\n", "Quoted value not closed at the end of the file", ":2"},
        {"POI-Loader line break inside an unclosed quote at the end", "csv", first + "3,4,\"c\",\"line\nbreak",
         "Quoted value not closed at the end of the file", ":2"},
        {"POI-Loader binary bytes after a record", "csv", first + Garbage(3000, 7), "", ":2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StartFreshRun();
        backend().messageBoxes.clear();
        test::CurrentDesktop().QuitRequested = false;
        const std::string path = writeFile(std::string("bad.") + c.extension, c.bytes);
        openFile(path);
        ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"});
        EXPECT_NE(backend().messageBoxes[0].text.find(c.says), std::string::npos) << backend().messageBoxes[0].text;
        EXPECT_EQ(RecordedFailure(), FailureKind::DataError);
        EXPECT_EQ(RunReporter().RecordedPlace(), path + c.line);
        EXPECT_TRUE(QuitRequested());
        ASSERT_EQ(PoiCount(), 1);
        EXPECT_EQ(Poi(1).name.str(), "Mill");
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
        test::CurrentDesktop().QuitRequested = false;
        openFile(writeFile(std::string("cut.") + c.extension, c.bytes));
        EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"}) << c.extension;
        EXPECT_NE(backend().messageBoxes.at(0).text.find("byte offset"), std::string::npos);
        EXPECT_EQ(PoiCount(), 1) << c.extension;
        EXPECT_TRUE(QuitRequested());
    }
}

TEST_F(ProgramTest, ABinaryRecordWithoutAPositionIsADataErrorNamingIt) {
    using test::Byte;
    using test::Int32Bytes;
    const auto overlay = [](std::int32_t longitude, std::int32_t latitude) {
        return Byte(2) + Int32Bytes(18) + Int32Bytes(longitude) + Int32Bytes(latitude) + "Mill" + Byte(0);
    };
    const std::string pushpinHeader = std::string(12, '\0') + Int32Bytes(2) + std::string(16, '\0');
    const auto pin = [](double latitude, double longitude) {
        return Int32Bytes(1) + Byte(0) + test::DoubleBytes(latitude) + test::DoubleBytes(longitude) + Int32Bytes(0) +
               Int32Bytes(0) + Byte(4) + std::string("M\0i\0l\0l\0", 8) + Byte(-1) + Byte(0);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* extension;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"ov2", overlay(-150000, 5150000) + overlay(2147483647, 5150000), "a longitude outside -180 to 180"},
        {"ov2", overlay(-150000, 5150000) + overlay(0, -9000001), "a latitude outside -90 to 90"},
        {"psp", pushpinHeader + pin(0.9, -0.026) + pin(nan, -0.026), "a latitude outside -90 to 90"},
        {"psp", pushpinHeader + pin(0.9, -0.026) + pin(0.9, 1e300), "a longitude outside -180 to 180"},
    };
    for (const auto& c : cases) {
        backend().messageBoxes.clear();
        test::CurrentDesktop().QuitRequested = false;
        const std::string path = writeFile(std::string("far.") + c.extension, c.bytes);
        openFile(path);
        SCOPED_TRACE(c.says);
        ASSERT_EQ(backend().messageTitles(), std::vector<std::string>{"Data Error"}) << c.extension;
        const std::string& text = backend().messageBoxes[0].text;
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("starting at byte offset ") +
                            (std::string_view(c.extension) == "ov2" ? "18" : "72") + " has " + c.says),
                  std::string::npos)
            << text;
        EXPECT_EQ(PoiCount(), 1);
        EXPECT_TRUE(QuitRequested());
    }
}

void FillTable(int entries) {
    for (int i = 0; i < entries; ++i) {
        PoiEntry* entry = AddEntry();
        // Numbered, so that even a packed archive (.kmz) of them fills the disk.
        entry->name = "A name long enough to fill the disk quickly " + std::to_string(i * 7919 % 100003);
        entry->longitude = -1.5f;
        entry->latitude = 51.5f;
    }
}

TEST_F(ProgramTest, EveryWriterLeavesTheEarlierFileIntactWhenTheDiskFills) {
    for (const auto& writer : WriterFormats()) {
        const std::string extension(writer.extension);
        test::StartFreshRun();
        backend().messageBoxes.clear();
        SetInputFileName(pathIn("in.ov2"));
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
        EXPECT_EQ(MessageLog().count, 1) << extension;  // the output line, and no count line
        EXPECT_FALSE(std::filesystem::exists(pathIn(std::string("out.bmp"))));
        std::filesystem::remove(target);
    }
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
        ADD_FAILURE() << "left behind: " << entry.path();
    }
}

TEST_F(ProgramTest, SavingIntoAFolderThatCannotHoldTheFileIsReported) {
    SetInputFileName(pathIn("in.ov2"));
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
