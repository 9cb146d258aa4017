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

// The input file being read, for CurrentInputPlace (set while it is open).
const InputFile* g_reading = nullptr;

constexpr std::size_t kWriteChunk = 1 << 16;
constexpr std::size_t kReadAhead = 1 << 16;

void ReportFileError(FailureKind kind, std::string_view what, const std::string& path, int error) {
    std::string text(what);
    text += ' ';
    text += path;
    text += '\r';
    text += std::strerror(error);
    ReportFailure(kind, kIconExclamation, text, "File Error");
}

}  // namespace

std::string CurrentInputPlace() {
    if (g_reading == nullptr) return {};
    if (g_reading->number() == 0) return g_reading->path();
    return g_reading->path() + ":" + std::to_string(g_reading->number());
}

// ---------------------------------------------------------------- InputFile

InputFile::~InputFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (g_reading == this) g_reading = nullptr;
}

bool InputFile::open() { return open(InputFileName.str()); }

bool InputFile::open(const std::string& path) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "rb");
    int error = errno;
    if (file_ != nullptr) {
        struct stat info {};
        if (fstat(fileno(file_), &info) == 0 && S_ISDIR(info.st_mode)) {
            std::fclose(file_);
            file_ = nullptr;
            error = EISDIR;
        }
    }
    if (file_ == nullptr) {
        failed_ = true;
        ReportFileError(FailureKind::InputUnreadable, "Cannot open", path, error);
        return false;
    }
    g_reading = this;
    return true;
}

void InputFile::checkReadError() {
    if (file_ != nullptr && std::ferror(file_) && !failed_) {
        failed_ = true;
        ReportFileError(FailureKind::InputUnreadable, "Cannot read", path_, errno);
    }
}

bool InputFile::refill() {
    if (file_ == nullptr || failed_) return false;
    if (buffer_.empty()) buffer_.resize(kReadAhead);
    begin_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (end_ == 0) checkReadError();
    return end_ > 0;
}

bool InputFile::readLine(std::string& line) {
    line.clear();
    if (file_ == nullptr || failed_) return false;
    // Up to one byte more than a line keeps is collected, to tell whether the
    // byte before the LF is a CR that belongs to the line end.
    constexpr std::size_t kCollect = kLineBufferLength + 1;
    bool any = false;
    std::size_t length = 0;  // bytes of the line before its LF
    char last = '\0';
    for (;;) {
        if (begin_ == end_ && !refill()) {
            if (line.size() > kLineBufferLength) line.resize(kLineBufferLength);
            if (!any || failed_) return false;
            ++number_;  // a last line without its line end
            return true;
        }
        any = true;
        const char* start = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - start) : available;
        if (line.size() < kCollect) line.append(start, std::min(n, kCollect - line.size()));
        if (n > 0) last = start[n - 1];
        length += n;
        begin_ += n;
        offset_ += n;
        if (lf != nullptr) {
            ++begin_;
            ++offset_;
            if (last == '\r' && length == line.size()) line.pop_back();
            if (line.size() > kLineBufferLength) line.resize(kLineBufferLength);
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
                const std::size_t direct = std::fread(out + got, 1, n - got, file_);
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

bool OutputFile::open() { return open(OutputFileName.str()); }

bool OutputFile::open(const std::string& path) {
    if (!file_.begin(path)) {
        failed_ = true;
        const char* what = file_.failedStage() == FileReplacement::Stage::Replace ? "Cannot replace" : "Cannot create";
        ReportFileError(FailureKind::OutputUnwritable, what, path, file_.error());
        return false;
    }
    open_ = true;
    return true;
}

void OutputFile::fail() {
    if (failed_) return;
    failed_ = true;
    const char* what = file_.failedStage() == FileReplacement::Stage::Write ? "Cannot write" : "Cannot create";
    ReportFileError(FailureKind::OutputUnwritable, what, file_.target(), file_.error());
}

void OutputFile::flushBuffer() {
    if (!failed_ && !file_.write(buffer_.data(), buffer_.size())) fail();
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
    if (failed_) return false;
    if (!file_.commit()) {
        fail();
        return false;
    }
    return true;
}

}  // namespace wms
