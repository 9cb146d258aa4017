// Stopping a long Open, Append or Save from another thread: every reader stops
// wherever the cancel comes and the read ends as Cancelled with nothing shown;
// every writer stops and the output stays as it was, with no file left behind.
// The bytes counted for a progress bar are the file's bytes.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/file_io.hpp"
#include "driver/session.hpp"
#include "formats/format_table.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

// Keeps the failures shown and the log lines, to see that a cancel shows none.
class RecordingReporter final : public Reporter {
public:
    std::vector<std::string> shown;
    std::vector<std::string> lines;

protected:
    void showFailure(const Failure& failure) override { shown.emplace_back(failure.title); }
    void showLogLine(std::string_view line, bool) override { lines.emplace_back(line); }
};

// n entries across Great Britain, with names and comments, as a TomTom text file.
std::string AscRecords(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
        text += std::to_string(-5.0 + (i % 700) / 100.0) + ", " + std::to_string(50.5 + (i % 800) / 100.0) +
                ", \"Point " + std::to_string(i) + "\"\r\n";
    }
    return text;
}

// Asks for a cancel once the bytes read or written reach `at`.
void CancelAt(Reporter& reporter, std::uint64_t at) {
    reporter.clearCancel();
    reporter.resetProgress();
    reporter.onProgress = [&reporter, at](std::uint64_t bytes) {
        if (bytes >= at) reporter.requestCancel();
    };
}

void NoCancel(Reporter& reporter) {
    reporter.clearCancel();
    reporter.resetProgress();
    reporter.onProgress = nullptr;
}

class Cancel : public ProgramTest {};

// Each writer's file of a few thousand entries (several read-ahead blocks) is
// read whole, counting its bytes, then read again with a cancel at random
// points: the read ends as Cancelled, shows no failure, and appends nothing
// that a take-back would miss (the entries past the old count go with it).
TEST_F(Cancel, EveryReaderStopsWhereverTheCancelComes) {
    const std::string source = writeFile("source.asc", AscRecords(6000));
    std::mt19937 random(26);
    int formatsTried = 0;
    for (const WriterFormat& writer : WriterFormats()) {
        const ReaderFormat* reader = FindReaderByName(writer.name);
        if (reader == nullptr) continue;
        SCOPED_TRACE(std::string(writer.name));
        RecordingReporter reporter;
        Session session(reporter);
        session.settings().capacity = 100000;  // room for the entries appended below
        ASSERT_TRUE(session.open(source).ok());
        session.setOutputFormat(&writer);
        const std::string file = pathIn("points." + std::string(writer.extension));
        ASSERT_TRUE(session.save(file).ok()) << (reporter.shown.empty() ? "" : reporter.shown.back());
        const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(file));

        session.setInputFormat(reader);
        NoCancel(reporter);
        const Outcome whole = session.open(file);
        ASSERT_TRUE(whole.ok());
        ASSERT_GT(whole.entries, 0);
        EXPECT_EQ(reporter.progressBytes(), size) << "the progress counts the file's bytes once";
        ++formatsTried;

        for (int k = 0; k < 8; ++k) {
            const std::uint64_t at =
                k == 0 ? 1 : k == 1 ? size : std::uniform_int_distribution<std::uint64_t>(1, size)(random);
            SCOPED_TRACE("cancel at byte " + std::to_string(at) + " of " + std::to_string(size));
            reporter.shown.clear();
            CancelAt(reporter, at);
            const Outcome cut = session.append(file);
            EXPECT_EQ(cut.failure, FailureKind::Cancelled);
            EXPECT_TRUE(reporter.shown.empty()) << reporter.shown.front();
            EXPECT_TRUE(reporter.cancelled());
            EXPECT_FALSE(reporter.stopRequested());
            EXPECT_LE(cut.entries, 2 * whole.entries);
            session.table().setPoiCount(whole.entries);
        }
        // Once cleared, the next read is whole again.
        NoCancel(reporter);
        EXPECT_TRUE(session.open(file).ok());
        EXPECT_EQ(session.table().PoiCount(), whole.entries);
    }
    EXPECT_GE(formatsTried, 5);
}

// A cancel asked for before the command starts is not lost: nothing is read.
TEST_F(Cancel, ACancelBeforeTheReadStartsReadsNothing) {
    const std::string source = writeFile("source.asc", AscRecords(10));
    RecordingReporter reporter;
    Session session(reporter);
    reporter.requestCancel();
    EXPECT_EQ(session.open(source).failure, FailureKind::Cancelled);
    EXPECT_TRUE(reporter.shown.empty());
    // A fresh run forgets it.
    session.clear();
    EXPECT_FALSE(reporter.cancelRequested());
    EXPECT_TRUE(session.open(source).ok());
    EXPECT_EQ(session.table().PoiCount(), 10);
}

// Every writer, cancelled at random points of its output, leaves the file it
// would have replaced as it was and no temporary file beside it; nothing is
// shown and no count line is logged.
TEST_F(Cancel, EveryWriterLeavesTheOutputAsItWas) {
    const std::string source = writeFile("source.asc", AscRecords(6000));
    std::mt19937 random(27);
    for (const WriterFormat& writer : WriterFormats()) {
        SCOPED_TRACE(std::string(writer.name));
        RecordingReporter reporter;
        Session session(reporter);
        ASSERT_TRUE(session.open(source).ok());
        session.setOutputFormat(&writer);
        const std::filesystem::path folder = dir() / ("out-" + std::string(writer.name));
        std::filesystem::create_directories(folder);
        const std::string file = (folder / ("points." + std::string(writer.extension))).string();
        NoCancel(reporter);
        ASSERT_TRUE(session.save(file).ok());
        const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(file));
        EXPECT_EQ(reporter.progressBytes(), size) << "the progress counts the bytes written";
        const std::string earlier = "the file as it was before the save";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
        writeFile("out-" + std::string(writer.name) + "/points." + std::string(writer.extension), earlier);

        for (int k = 0; k < 4; ++k) {
            const std::uint64_t at = k == 0 ? size : std::uniform_int_distribution<std::uint64_t>(1, size)(random);
            SCOPED_TRACE("cancel at byte " + std::to_string(at) + " of " + std::to_string(size));
            reporter.shown.clear();
            reporter.lines.clear();
            CancelAt(reporter, at);
            const Outcome cut = session.save(file);
            EXPECT_EQ(cut.failure, FailureKind::Cancelled);
            EXPECT_EQ(cut.entries, 0);
            EXPECT_TRUE(reporter.shown.empty()) << reporter.shown.front();
            EXPECT_EQ(reporter.lines.size(), 1u) << "only the output line: " << reporter.lines.back();
            EXPECT_EQ(readFile(file), earlier);
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                names.push_back(entry.path().filename().string());
            }
            EXPECT_EQ(names, std::vector<std::string>{"points." + std::string(writer.extension)});
        }
    }
}

}  // namespace
}  // namespace wms
