#pragma once
// How failures and progress lines leave the engine.
//
// Every failure the user is told of, and every line of the progress log, goes
// through the run's Reporter. The Reporter records what a front end needs to
// decide what comes next: the most serious failure, whether the run must stop
// (a failure after which nothing more is read), and whether anything was changed
// on the way. How a failure is shown is the front end's: the desktop shows a
// message box, the command line prints "FILE:LINE: Title: text", tests record.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/fixed_text.hpp"
#include "toolkit/message_icon.hpp"

namespace wms {

class InputFile;

// What the hint line of a data error report says.
enum class DataErrorMode {
    Range,    // the hint is the valid range, shown as it is
    Format,   // shown as "Correct format is: " and the hint
    Reading,  // shown as "Reading: " and the hint
};

// Kinds of failure, from the least serious to the most: when several happen,
// the most serious is the one recorded.
enum class FailureKind {
    None,
    DataError,         // a malformed record in an input; the run ends after the command
    StorageLimit,      // an input holds more entries than the table; the run ends after the command
    ProgramError,      // a routine was called with a value no caller passes; the run ends
    UnwritableEntry,   // an entry holds a value the output's format cannot hold; nothing is saved
    UnsupportedType,   // a file's extension selects no reader or writer
    InputUnreadable,   // an input could not be opened or read
    OutputUnwritable,  // the output could not be created or written
    Cancelled,         // the user stopped the command: what it read is taken back, nothing is saved
};

// Whether reading stops (and the run ends) after a failure of this kind.
bool EndsTheRun(FailureKind kind);

// One failure as the front end shows it.
struct Failure {
    FailureKind kind = FailureKind::None;
    MessageIcon icon = kIconExclamation;
    std::string_view text;   // a carriage return breaks the line
    std::string_view title;
    // "FILE:LINE" (or "FILE:RECORD") of the input record the failure was found
    // in, for the failures that end the run; empty for the others, whose text
    // names their file.
    std::string_view place;
};

// The progress log: up to nine lines of at most 128 characters; a tenth line
// scrolls the oldest out.
inline constexpr int kMessageLogCapacity = 9;
struct MessageLogType {
    FixedText<128> lines[kMessageLogCapacity];
    int count = 0;
};

// The entries a writer had to change on the way, by kind, for the lines the
// save logs after its count line ("2 entries changed to fit the .asc file",
// "1 entries with a name cut to 39 characters"). Set to zero before a writer runs.
struct WriterChangeCounts {
    int changedTextEntries = 0;  // names or comments changed to fit the code page or UTF-8
    int replacedEntries = 0;
    int cutEntries = 0;
    std::string_view cutField;  // the field a writer cuts ("a name") ...
    int cutLength = 0;          // ... to this many characters
};

class Reporter {
public:
    Reporter() = default;
    virtual ~Reporter() = default;
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // Shows the failure, records its kind and, for a kind that ends the run,
    // asks the run to stop. A failure that ends the run names the place of the
    // record being read (from the input file being read, if any).
    void ReportFailure(FailureKind kind, MessageIcon icon, std::string_view text, std::string_view title);
    // Adds a line to the progress log (cut to its 128 characters) and shows it.
    void log(std::string_view line);
    // Notes that a reader or writer cut, replaced or left out part of what it
    // was given; the log says what. The converter then does not report plain success.
    void noteAltered() { altered_ = true; }

    // The most serious failure since the last ClearRecordedFailure(), and the
    // place of the record it was found in (empty for a failure that names its file).
    FailureKind RecordedFailure() const { return recorded_; }
    const std::string& RecordedPlace() const { return recordedPlace_; }
    void ClearRecordedFailure() {
        recorded_ = FailureKind::None;
        recordedPlace_.clear();
    }
    // Whether a failure asked the run to stop.
    bool stopRequested() const { return stop_; }
    bool DataAltered() const { return altered_; }

    // Stopping a long command from another thread (a Cancel button while a
    // worker reads or saves). Once asked, the input being read gives no more
    // bytes and the output being written takes no more, so the reader or writer
    // ends soon; the command then records Cancelled, and failures that follow
    // from the cut are recorded but not shown. The request holds until
    // clearCancel() (or resetRun()); a command does not clear it, so a request
    // made before the worker starts is not lost.
    void requestCancel() { cancelRequested_.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const { return cancelRequested_.load(std::memory_order_relaxed); }
    void clearCancel() { cancelRequested_.store(false, std::memory_order_relaxed); }
    // Called by the input or output that saw the request: records Cancelled.
    void noteCancelled();
    // Whether the command now running (or last run) was cancelled.
    bool cancelled() const { return recorded_ == FailureKind::Cancelled; }

    // Bytes of input read, or of output written, since resetProgress(): read
    // from another thread for a progress bar while a worker runs the command.
    void addProgress(std::uint64_t bytes) {
        const std::uint64_t total = progressBytes_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        if (onProgress) onProgress(total);
    }
    std::uint64_t progressBytes() const { return progressBytes_.load(std::memory_order_relaxed); }
    void resetProgress() { progressBytes_.store(0, std::memory_order_relaxed); }

    // Told the bytes so far each time more are read or written, on the thread
    // doing the work (set before the command starts).
    std::function<void(std::uint64_t)> onProgress;

    // Receives every log line as added, trimmed, besides the log itself: a front
    // end's scroll-back over the whole run, a test's record.
    std::function<void(std::string_view)> onLogLine;

    // The log the lines go to (the session's); lines are only shown when none is set.
    void attachLog(MessageLogType* log) { log_ = log; }
    const MessageLogType* messageLog() const { return log_; }
    // Empties the attached log.
    void emptyLog();

    // The input file being read, whose place failures name (set while it is open).
    void setReading(const InputFile* file) { reading_ = file; }
    const InputFile* reading() const { return reading_; }
    // "PATH:NUMBER" of the record being read, "PATH" before the first, empty with no input open.
    std::string CurrentInputPlace() const;

    // What the writer now running changed on the way.
    WriterChangeCounts WriterChanges;

    // Before a command: no failure recorded, not stopped (what was altered stays
    // noted for the whole run).
    void beginCommand();
    // Back to a fresh run: no failure, not stopped, nothing altered.
    void resetRun();

protected:
    // How the front end shows a failure, and a log line (trimmed) just added;
    // scrolled: the attached log was full and its oldest line went.
    virtual void showFailure(const Failure& failure) = 0;
    virtual void showLogLine(std::string_view line, bool scrolled) = 0;
    // The attached log was emptied.
    virtual void logEmptied() {}

private:
    FailureKind recorded_ = FailureKind::None;
    std::string recordedPlace_;
    bool stop_ = false;
    bool altered_ = false;
    MessageLogType* log_ = nullptr;
    const InputFile* reading_ = nullptr;
    std::atomic<bool> cancelRequested_{false};
    std::atomic<std::uint64_t> progressBytes_{0};
};

// The forms the engine's routines call.
inline void ReportFailure(Reporter& reporter, FailureKind kind, MessageIcon icon, std::string_view text,
                          std::string_view title) {
    reporter.ReportFailure(kind, icon, text, title);
}

// A reporter that shows nothing: for a caller that looks only at the outcome.
class SilentReporter : public Reporter {
protected:
    void showFailure(const Failure&) override {}
    void showLogLine(std::string_view, bool) override {}
};

}  // namespace wms
