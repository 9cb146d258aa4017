#include "core/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "core/failure.hpp"
#include "core/state.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {

namespace {

constexpr std::size_t kWriteChunk = 1 << 16;
constexpr std::size_t kReadAhead = 1 << 16;

void ReportFileProblem(Reporter& reporter, FailureKind kind, std::string_view what, const std::string& path,
                       std::string_view reason) {
    std::string text(what);
    text += ' ';
    text += path;
    text += '\r';
    text += reason;
    reporter.ReportFailure(kind, kIconExclamation, text, "File Error");
}

void ReportFileError(Reporter& reporter, FailureKind kind, std::string_view what, const std::string& path,
                     int error) {
    ReportFileProblem(reporter, kind, what, path, std::strerror(error));
}

// The wide encodings a text file of ours cannot be, told by the byte-order mark
// or, without one, by the zero bytes every ASCII character then carries.
std::string_view WideEncodingOf(const char* bytes, std::size_t n) {
    const auto b = [&](std::size_t i) { return i < n ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
    if (b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) return "UTF-32 (little-endian)";
    if (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF) return "UTF-32 (big-endian)";
    if (b(0) == 0xFF && b(1) == 0xFE) return "UTF-16 (little-endian)";
    if (b(0) == 0xFE && b(1) == 0xFF) return "UTF-16 (big-endian)";
    if (n < 4) return {};
    if (b(0) != 0 && b(1) == 0 && b(2) == 0 && b(3) == 0) return "UTF-32 (little-endian)";
    if (b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) != 0) return "UTF-32 (big-endian)";
    if (b(0) != 0 && b(1) == 0 && b(2) != 0 && b(3) == 0) return "UTF-16 (little-endian)";
    if (b(0) == 0 && b(1) != 0 && b(2) == 0 && b(3) != 0) return "UTF-16 (big-endian)";
    return {};
}

}  // namespace

void ReportInputFailure(Reporter& reporter, std::string_view what, const std::string& path, int error) {
    ReportFileError(reporter, FailureKind::InputUnreadable, what, path, error);
}

void ReportOutputFailure(Reporter& reporter, std::string_view what, const std::string& path,
                         std::string_view reason) {
    ReportFileProblem(reporter, FailureKind::OutputUnwritable, what, path, reason);
}

// ---------------------------------------------------------------- InputFile

InputFile::~InputFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (reporter_.reading() == this) reporter_.setReading(nullptr);
}

bool InputFile::open() {
    const std::string& path = path_;
    if (inMemory_) {
        // A stream over the bytes held. fmemopen needs one byte at least: for
        // none it is given a spare byte and starts past it, at the end.
        const bool none = memory_.empty();
        memoryEmpty_ = none;
        if (none) memory_.push_back('\0');
        file_ = fmemopen(memory_.data(), memory_.size(), "rb");
        if (file_ != nullptr && none) std::fseek(file_, 0, SEEK_END);
        if (file_ == nullptr) {
            failed_ = true;
            ReportFileError(reporter_, FailureKind::InputUnreadable, "Cannot open", path, errno);
            return false;
        }
        sizeHint_ = none ? 0 : memory_.size();
        reporter_.setReading(this);
        return true;
    }
    file_ = std::fopen(path.c_str(), "rb");
    int error = errno;
    std::string_view reason;
    if (file_ != nullptr) {
        struct stat info {};
        const bool known = fstat(fileno(file_), &info) == 0;
        if (known && S_ISREG(info.st_mode) && info.st_size > 0) sizeHint_ = static_cast<std::uint64_t>(info.st_size);
        if (known && !S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
            // A device never ends (/dev/zero) or is no file of points at all.
            if (S_ISDIR(info.st_mode)) {
                error = EISDIR;
            } else {
                reason = "This is a device, not a file: only regular files and pipes are read.";
            }
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    if (file_ == nullptr) {
        failed_ = true;
        if (reason.empty()) {
            ReportFileError(reporter_, FailureKind::InputUnreadable, "Cannot open", path, error);
        } else {
            ReportFileProblem(reporter_, FailureKind::InputUnreadable, "Cannot open", path, reason);
        }
        return false;
    }
    reporter_.setReading(this);
    return true;
}

void InputFile::checkReadError() {
    if (file_ != nullptr && std::ferror(file_) && !failed_) {
        failed_ = true;
        ReportFileError(reporter_, FailureKind::InputUnreadable, "Cannot read", path_, errno);
    }
}

// A cancel asked for from another thread ends the input here, as a failed
// read does: the reader sees no more bytes and the command records Cancelled.
bool InputFile::stopIfCancelled() {
    if (!reporter_.cancelRequested()) return false;
    failed_ = true;
    begin_ = end_ = 0;
    reporter_.noteCancelled();
    return true;
}

bool InputFile::refill() {
    if (file_ == nullptr || failed_ || stopIfCancelled()) return false;
    if (buffer_.empty()) buffer_.resize(kReadAhead);
    begin_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (!inMemory_) reporter_.addProgress(end_);
    if (end_ == 0) checkReadError();
    return end_ > 0;
}

bool InputFile::checkTextEncoding(bool readsUtf16) {
    checkedEncoding_ = true;
    const std::string_view encoding = WideEncodingOf(buffer_.data() + begin_, end_ - begin_);
    if (encoding.empty() || (readsUtf16 && encoding.starts_with("UTF-16"))) return true;
    failed_ = true;
    ReportFileProblem(reporter_, FailureKind::InputUnreadable, "Cannot read", path_,
                      "The file is " + std::string(encoding) +
                          " text. Save it as 8-bit text (ASCII, Latin-1 or UTF-8) and open it again.");
    return false;
}

bool InputFile::readLine(std::string& line) {
    line.clear();
    if (file_ == nullptr || failed_) return false;
    bool any = false;
    for (;;) {
        if (begin_ == end_ && !refill()) {
            lineEnded_ = false;
            if (!any || failed_) return false;
            ++number_;  // a last line without its line end
            return true;
        }
        if (!checkedEncoding_ && !checkTextEncoding()) return false;
        if (afterCarriageReturn_) {
            // The LF of a CR LF pair: the line it ends is already returned.
            afterCarriageReturn_ = false;
            if (buffer_[begin_] == '\n') {
                ++begin_;
                ++offset_;
                continue;
            }
        }
        any = true;
        const char* start = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        // A line ends at LF, at CR LF, or at a CR alone (old Mac files).
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t beforeLf = lf != nullptr ? static_cast<std::size_t>(lf - start) : available;
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', beforeLf));
        const char* end = cr != nullptr ? cr : lf;
        const std::size_t n = end != nullptr ? static_cast<std::size_t>(end - start) : available;
        if (line.size() < kLineBufferLength) line.append(start, std::min(n, kLineBufferLength - line.size()));
        begin_ += n;
        offset_ += n;
        if (end != nullptr) {
            ++begin_;
            ++offset_;
            afterCarriageReturn_ = end == cr;
            lineEnded_ = true;
            ++number_;
            return true;
        }
    }
}

std::size_t InputFile::read(void* buffer, std::size_t n) {
    if (file_ == nullptr || failed_ || n == 0) return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < n) {
        if (begin_ == end_) {
            // A large read goes straight to the caller's buffer.
            if (n - got >= kReadAhead) {
                if (stopIfCancelled()) break;
                const std::size_t direct = std::fread(out + got, 1, n - got, file_);
                if (!inMemory_) reporter_.addProgress(direct);
                got += direct;
                if (got < n) checkReadError();
                break;
            }
            if (!refill()) break;
        }
        const std::size_t take = std::min(n - got, end_ - begin_);
        std::memcpy(out + got, buffer_.data() + begin_, take);
        begin_ += take;
        got += take;
    }
    offset_ += got;
    return got;
}

std::size_t InputFile::readText(void* buffer, std::size_t n, bool readsUtf16) {
    if (!checkedEncoding_ && !failed_) {
        if (begin_ == end_) refill();
        if (begin_ != end_ && !checkTextEncoding(readsUtf16)) return 0;
    }
    return read(buffer, n);
}

const std::string* InputFile::takeHeldText(bool readsUtf16) {
    if (!inMemory_ || memoryEmpty_ || offset_ != 0 || failed_) return nullptr;
    if (!checkedEncoding_) {
        if (begin_ == end_) refill();
        if (begin_ != end_ && !checkTextEncoding(readsUtf16)) return nullptr;
    }
    if (failed_) return nullptr;
    // All of it is read now: the stream stands at its end.
    begin_ = end_ = 0;
    std::fseek(file_, 0, SEEK_END);
    offset_ = memory_.size();
    return &memory_;
}

bool InputFile::skip(std::uint64_t n) {
    char scratch[4096];
    while (n > 0) {
        const std::size_t want = n < sizeof scratch ? static_cast<std::size_t>(n) : sizeof scratch;
        const std::size_t got = read(scratch, want);
        n -= got;
        if (got < want) return false;
    }
    return true;
}

// ---------------------------------------------------------------- OutputFile


bool OutputFile::open() {
    const std::string& path = path_;
    if (!file_.begin(path)) {
        failed_ = true;
        const char* what = file_.failedStage() == FileReplacement::Stage::Replace ? "Cannot replace" : "Cannot create";
        ReportFileProblem(reporter_, FailureKind::OutputUnwritable, what, path, file_.reason());
        return false;
    }
    open_ = true;
    // Room for a chunk and the record that fills it, taken once: grown by
    // doubling, the buffer would copy itself and touch twice the pages.
    buffer_.reserve(kWriteChunk + kWriteChunk / 16);
    return true;
}

void OutputFile::fail() {
    if (failed_) return;
    failed_ = true;
    const char* what = file_.failedStage() == FileReplacement::Stage::Write ? "Cannot write" : "Cannot create";
    ReportFileError(reporter_, FailureKind::OutputUnwritable, what, file_.target(), file_.error());
}

void OutputFile::flushBuffer() {
    if (!failed_ && reporter_.cancelRequested()) {
        // Cancelled from another thread: nothing more is written and the
        // temporary file is removed, so the target stays as it was.
        failed_ = true;
        reporter_.noteCancelled();
    }
    if (!failed_ && !file_.write(buffer_.data(), buffer_.size())) fail();
    if (!failed_) reporter_.addProgress(buffer_.size());
    buffer_.clear();
}

void OutputFile::write(std::string_view bytes) {
    if (!open_ || failed_) return;
    buffer_.append(bytes);
    if (buffer_.size() >= kWriteChunk) flushBuffer();
}

void OutputFile::writeLine(std::string_view text) {
    write(text);
    write("\r\n");
}

bool OutputFile::commit() {
    if (!open_ || failed_) return false;
    flushBuffer();
    if (!failed_ && reporter_.cancelRequested()) {
        // A cancel that came while the last bytes went out: still nothing replaces the target.
        failed_ = true;
        reporter_.noteCancelled();
    }
    if (failed_) return false;
    if (!file_.commit()) {
        fail();
        return false;
    }
    return true;
}

}  // namespace wms
