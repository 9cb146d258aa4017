// Sessions share nothing: four runs on four threads at once, each with its own
// files and settings, write the same bytes as the same runs one at a time. Run
// under ThreadSanitizer in the sanitizer suite, this also shows that nothing the
// runs touch (the iconv descriptors, the list of temporary files the signal
// handlers remove, the clock, the trace) is shared unguarded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <waymarkshift/session.hpp>

namespace wms {
namespace {

// Keeps what a run reported, as lines, for the comparison.
class RecordingReporter final : public Reporter {
public:
    std::string record;

protected:
    void showFailure(const Failure& failure) override {
        record += std::string(failure.place) + "|" + std::string(failure.title) + "|" + std::string(failure.text) + "\n";
    }
    void showLogLine(std::string_view line, bool) override { record += std::string(line) + "\n"; }
};

struct Job {
    std::vector<std::string> inputs;
    std::string output;  // a file name, in the job's folder
    std::function<void(ConverterSettings&)> settle;
};

std::string Fixture(const std::string& path) { return std::string(WMS_FIXTURES_FOLDER) + "/" + path; }
std::string Example(const std::string& name) { return std::string(WMS_EXAMPLES_FOLDER) + "/" + name; }

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs the job in its own folder and returns its output's bytes and its report.
std::string RunJob(const Job& job, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    RecordingReporter reporter;
    Session session(reporter);
    job.settle(session.settings());
    for (std::size_t i = 0; i < job.inputs.size(); ++i) {
        const Outcome read = i == 0 ? session.open(job.inputs[i]) : session.append(job.inputs[i]);
        if (!read.ok()) return "read failed\n" + reporter.record;
    }
    const std::string output = (folder / job.output).string();
    const Outcome saved = session.save(output);
    // The log names the output's folder, which differs between the runs compared.
    std::string record = reporter.record;
    for (std::size_t at = record.find(folder.string()); at != std::string::npos; at = record.find(folder.string())) {
        record.replace(at, folder.string().size(), "FOLDER");
    }
    return Bytes(output) + "\n--\n" + record + (saved.ok() ? "saved" : "not saved") + (saved.altered ? " altered" : "");
}

std::vector<Job> Jobs() {
    return {
        {{Example("pubs.asc"), Example("castles.txt")}, "a.gpx",
         [](ConverterSettings& s) { s.TextCodePage = "WINDOWS-1251"; }},
        {{Example("london.ov2")}, "b.wpt",
         [](ConverterSettings& s) {
             s.GarminOptions.prefix = "LDN";
             s.GarminOptions.date = "01-JAN-20";
             s.GarminOptions.time = "12:00:00";
             s.GarminOptions.altitude = 35;
         }},
        {{Example("castles.txt"), Example("pubs.asc")}, "c.asc", [](ConverterSettings& s) { s.AscCoordMode = true; }},
        {{Fixture("gpx/accented_comment.gpx"), Example("pubs.asc")}, "d.mxf",
         [](ConverterSettings& s) {
             s.TextCodePage = "ISO-8859-2";
             s.MaptechOptions.symbolIndex = 3;
         }},
    };
}

TEST(SessionsOnThreads, FourAtOnceWriteWhatEachWritesAlone) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("wms-threads-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const std::vector<Job> jobs = Jobs();

    std::vector<std::string> alone;
    for (std::size_t i = 0; i < jobs.size(); ++i) alone.push_back(RunJob(jobs[i], root / ("alone" + std::to_string(i))));

    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> together(jobs.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            threads.emplace_back([&, i] {
                together[i] = RunJob(jobs[i], root / ("together" + std::to_string(round) + "-" + std::to_string(i)));
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (std::size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(together[i], alone[i]) << "job " << i << " round " << round;
    }
    // Each job wrote something of its own (a failed read would look alike everywhere).
    for (const std::string& result : alone) EXPECT_EQ(result.find("read failed"), std::string::npos) << result;
    EXPECT_NE(alone[0], alone[2]);
    std::filesystem::remove_all(root);
}

// A long read or save on a worker thread while this thread watches its
// progress and cancels it, as the desktop's progress bar does: the bytes seen
// only grow and stay within the file, the cancel stops the command whatever
// point it reaches, the read shows nothing and the output is left as it was.
TEST(SessionsOnThreads, AWorkerReadsAndSavesWhileAnotherThreadWatchesAndCancels) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("wms-cancel-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::string big = (root / "big.asc").string();
    {
        std::ofstream out(big, std::ios::binary);
        for (int i = 1; i <= 40000; ++i) out << "-0.1, 51.5, \"Point " << i << "\"\r\n";
    }
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(big));
    const std::string output = (root / "out.csv").string();
    { std::ofstream(output, std::ios::binary) << "earlier"; }

    RecordingReporter reporter;
    Session session(reporter);
    session.settings().capacity = 100000;
    for (int round = 0; round < 6; ++round) {
        const bool cancel = round % 3 != 2;
        const bool save = round >= 3;
        SCOPED_TRACE("round " + std::to_string(round));
        reporter.clearCancel();
        if (save) {
            ASSERT_TRUE(session.open(big).ok());
        }
        reporter.resetProgress();
        std::atomic<bool> done{false};
        // The worker waits at its first bytes until this thread has seen them,
        // so that a cancel always comes while it works.
        std::atomic<bool> seenOnce{false};
        reporter.onProgress = [&](std::uint64_t) {
            while (cancel && !seenOnce.load()) std::this_thread::yield();
        };
        Outcome outcome;
        std::thread worker([&] {
            outcome = save ? session.save(output) : session.open(big);
            done.store(true);
        });
        std::uint64_t seen = 0;
        while (!done.load()) {
            const std::uint64_t now = reporter.progressBytes();
            EXPECT_GE(now, seen);
            seen = now;
            if (cancel && now > 0) {
                reporter.requestCancel();
                seenOnce.store(true);
            }
            std::this_thread::yield();
        }
        worker.join();
        reporter.onProgress = nullptr;
        if (cancel) {
            EXPECT_EQ(outcome.failure, FailureKind::Cancelled);
            EXPECT_EQ(reporter.record.find("Error"), std::string::npos) << reporter.record;
        } else {
            EXPECT_TRUE(outcome.ok());
            EXPECT_EQ(outcome.entries, 40000);
            if (!save) {
                EXPECT_EQ(reporter.progressBytes(), size);
            }
        }
        if (save) {
            const std::string written = Bytes(output);
            if (cancel) {
                EXPECT_EQ(written, "earlier");
            } else {
                EXPECT_NE(written.find("Point 40000"), std::string::npos);
            }
        }
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace wms
