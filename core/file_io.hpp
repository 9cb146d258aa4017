#pragma once
// Reading input files and writing output files safely.
//
// InputFile opens InputFileName and reads it in bounded pieces: lines are cut
// to the readers' line buffer, binary reads never exceed the caller's
// buffer. OutputFile writes OutputFileName through a temporary file in the same
// folder that replaces the target only when everything was written, so a failed
// save (a full disk, a missing folder) leaves an earlier file intact.
//
// Both report their failures themselves through the run's Reporter, as a "File
// Error" naming the file and the system's reason.

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <string_view>
#include <vector>

#include "core/reporter.hpp"
#include "toolkit/file_replacement.hpp"

namespace wms {

// The longest line the text readers keep: room for the longest record any
// writer writes (a marks line with two 128-character texts is 311 characters).
inline constexpr std::size_t kLineBufferLength = 512;

// Reports an input that cannot be read, or an output that cannot be written, as
// a "File Error" ("what path", then the reason), and records the failure.
void ReportInputFailure(Reporter& reporter, std::string_view what, const std::string& path, int error);
void ReportOutputFailure(Reporter& reporter, std::string_view what, const std::string& path,
                         std::string_view reason);

// An input file of the run: while it is open, failures reported through the
// run's Reporter name the record being read ("PATH:LINE").
class InputFile {
public:
    InputFile(std::string path, Reporter& reporter) : path_(std::move(path)), reporter_(reporter) {}
    // An input held in memory (a member of an archive): read as a file of these
    // bytes, named shownPath in reports.
    InputFile(std::string shownPath, std::string bytes, Reporter& reporter)
        : path_(std::move(shownPath)), reporter_(reporter), memory_(std::move(bytes)), inMemory_(true) {}
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens the file. Reports and returns false when it cannot be opened
    // (missing, a folder, a device, no permission).
    bool open();

    // Reads the next line: line ends are LF, CR LF or a CR alone. Keeps at most
    // kLineBufferLength characters; the rest of a longer line is consumed and
    // ignored. Returns false at the end of the file, after a read error, and for
    // a file of UTF-16 or UTF-32 text, which it reports.
    bool readLine(std::string& line);
    // Whether the line last read was ended by a line end (false for a last line
    // that stops at the end of the file: it may have been cut short).
    bool lineEnded() const { return lineEnded_; }

    // Number of the line last read by readLine, or of the record last begun by a
    // binary reader (beginRecord); 0 before the first.
    std::uint64_t number() const { return number_; }
    void beginRecord() { ++number_; }
    // Whether opening or reading failed (and was reported).
    bool failed() const { return failed_; }

    // Reads up to n bytes; returns how many were read (fewer only at the end of the file).
    std::size_t read(void* buffer, std::size_t n);
    // Reads like read(), for a text reader that takes its input in pieces rather
    // than lines: a file of UTF-32 text, and of UTF-16 text unless the reader
    // decodes UTF-16 itself, is reported as readLine reports it, and gives nothing.
    std::size_t readText(void* buffer, std::size_t n, bool readsUtf16 = false);
    // For a reader whose records may span lines: reports about the record name
    // the line it starts on, given here, rather than the line last read.
    void setNumber(std::uint64_t number) { number_ = number; }
    // Skips n bytes without storing them; returns false when the file ends first.
    bool skip(std::uint64_t n);
    // Bytes consumed so far.
    std::uint64_t offset() const { return offset_; }
    // The size of the whole input when it is known (a regular file, bytes held
    // in memory), else 0: a reader may take it all in one buffer of that size.
    std::uint64_t sizeHint() const { return sizeHint_; }
    // For a reader that takes its input whole: the bytes of an input held in
    // memory, all at once and without a copy (a NUL follows them), checked as
    // readText checks text and then counted as read. nullptr for a file on disk,
    // after a read, or when the check failed (and was reported).
    const std::string* takeHeldText(bool readsUtf16);
    // For a reader working on bytes it has already read: whether the run was
    // cancelled, in which case reading ends as a cancelled read does.
    bool checkCancelled() { return stopIfCancelled(); }
    const std::string& path() const { return path_; }
    Reporter& reporter() const { return reporter_; }

private:
    void checkReadError();
    bool checkTextEncoding(bool readsUtf16 = false);
    bool refill();
    bool stopIfCancelled();
    std::FILE* file_ = nullptr;
    // Bytes read ahead from the file: buffer_[begin_, end_) are not consumed yet.
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::string path_;
    Reporter& reporter_;
    std::uint64_t offset_ = 0;
    std::uint64_t sizeHint_ = 0;
    std::uint64_t number_ = 0;
    bool failed_ = false;
    bool checkedEncoding_ = false;
    bool afterCarriageReturn_ = false;
    bool lineEnded_ = false;
    std::string memory_;
    bool inMemory_ = false;
    bool memoryEmpty_ = false;  // memory_ holds only the spare byte fmemopen needs
};

// The loop of every text reader: opens the input (a failure is reported and
// nothing is read), reads it line by line, skips empty lines, and hands each
// other line to `record` until it returns false (reading stops)
// or the file ends. A `record` that also takes the InputFile can ask it whether
// the line had its line end (a last line without one may have been cut short).
template <typename Record>
void ReadTextLines(InputFile& in, Record record) {
    if (!in.open()) return;
    std::string line;
    while (in.readLine(line)) {
        if (line.empty()) continue;
        if constexpr (std::is_invocable_v<Record&, std::string_view, const InputFile&>) {
            if (!record(std::string_view(line), std::as_const(in))) return;
        } else {
            if (!record(std::string_view(line))) return;
        }
    }
}

class OutputFile {
public:
    OutputFile(std::string path, Reporter& reporter) : path_(std::move(path)), reporter_(reporter) {}
    // The temporary file is removed unless committed.
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Prepares to replace the file. Reports and returns false when that cannot
    // be done (no such folder, not a regular file, no permission).
    bool open();

    void write(std::string_view bytes);
    // Writes the text and a CR LF line end.
    void writeLine(std::string_view text);

    // Flushes, syncs and renames the temporary file over the target. Reports and
    // returns false on any failure; the target is then untouched.
    bool commit();
    bool ok() const { return open_ && !failed_; }
    const std::string& path() const { return path_; }
    Reporter& reporter() const { return reporter_; }

private:
    void flushBuffer();
    void fail();
    std::string path_;
    Reporter& reporter_;
    FileReplacement file_;
    std::string buffer_;
    bool open_ = false;
    bool failed_ = false;
};

}  // namespace wms
