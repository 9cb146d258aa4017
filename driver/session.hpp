#pragma once
// One run of the converter: its table, its settings, its progress log, the
// files chosen, and the Reporter its failures and log lines go through.
//
// Both front ends drive the engine through a Session: the desktop program holds
// one for the window's life and calls it after its file dialogs; the
// command-line converter makes one per run. Sessions share nothing, so several
// may run at once on different threads, each with its own Reporter.

#include <cstdint>
#include <string>

#include "core/reporter.hpp"
#include "core/state.hpp"
#include "formats/format_table.hpp"

namespace wms {

// What a command did.
struct Outcome {
    // The most serious failure the command met (None: it did what it was asked),
    // and the place ("FILE:LINE") of the record it was found in, if any.
    FailureKind failure = FailureKind::None;
    std::string place;
    // Entries held after an Open or Append; entries written by a Save (0 when
    // nothing was written).
    std::int32_t entries = 0;
    // Whether anything was cut, replaced or left out on the way, in this run so far.
    bool altered = false;

    bool ok() const { return failure == FailureKind::None; }
};

class Session {
public:
    explicit Session(Reporter& reporter);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The Open command for a chosen file: when its extension selects a reader,
    // empties the table and the progress log, logs "Reading from ... PATH" and
    // reads it. A path the system cannot take, or an extension that selects no
    // reader, is reported and changes nothing.
    Outcome open(const std::string& path);
    // The Append command: reads the file on top of what is held.
    Outcome append(const std::string& path);
    // A cancel asked for through the Reporter (from another thread) while
    // Open or Append reads ends the read with the failure Cancelled: the front
    // end takes it back as it takes back any failed read. While Save writes,
    // it ends the save with Cancelled and nothing written: the output as it was.
    //
    // The Save command for a chosen output: logs the output line, runs the
    // writer its extension selects (a writer never changes the table), logs the
    // count line and what was changed on the way, and places the files that go
    // beside some outputs.
    Outcome save(const std::string& path);

    // Adds a line to the progress log.
    void log(std::string_view line);
    // Empties the table and the progress log, and forgets the files chosen and
    // what the run has reported: a fresh run with the same settings.
    void clear();

    PoiTable& table() { return table_; }
    const PoiTable& table() const { return table_; }
    ConverterSettings& settings() { return settings_; }
    const ConverterSettings& settings() const { return settings_; }
    const MessageLogType& messageLog() const { return log_; }
    Reporter& reporter() { return reporter_; }
    // The input last chosen (blank until a file has been opened) and the output last saved to.
    const PathText& InputFileName() const { return inputFileName_; }
    const PathText& OutputFileName() const { return outputFileName_; }
    // Names the input as chosen without reading it (a front end that restores
    // what was open; Save starts its dialog in that file's folder).
    void setInputFileName(const PathText& path) { inputFileName_ = path; }
    // Puts back a progress log kept before a command that is being taken back
    // (the front end redraws it).
    void restoreLog(const MessageLogType& log) { log_ = log; }

    // The format every later Open and Append reads (Save writes) whatever the
    // file's extension; nullptr (the start) lets the extension choose.
    void setInputFormat(const ReaderFormat* format) { inputFormat_ = format; }
    void setOutputFormat(const WriterFormat* format) { outputFormat_ = format; }
    // Whether Save's count line says "1 POI entry written" for one entry. The
    // converter keeps its fixed wording ("1 POI entries written"), which
    // scripts may read; the desktop says it in the singular.
    void setSingularCountLine(bool on) { singularCountLine_ = on; }

private:
    const ReaderFormat* chooseInput(const std::string& path);
    Outcome read(const ReaderFormat& reader);
    Outcome outcome(std::int32_t entries) const;

    Reporter& reporter_;
    PoiTable table_;
    ConverterSettings settings_;
    MessageLogType log_;
    PathText inputFileName_;
    PathText outputFileName_;
    const ReaderFormat* inputFormat_ = nullptr;
    const WriterFormat* outputFormat_ = nullptr;
    bool singularCountLine_ = false;
};

}  // namespace wms
