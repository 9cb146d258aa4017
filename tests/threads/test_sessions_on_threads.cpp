// Sessions share nothing: four runs on four threads at once, each with its own
// files and settings, write the same bytes as the same runs one at a time. Run
// under ThreadSanitizer in the sanitizer suite, this also shows that nothing the
// runs touch (the iconv descriptors, the list of temporary files the signal
// handlers remove, the clock, the trace) is shared unguarded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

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

}  // namespace
}  // namespace wms
