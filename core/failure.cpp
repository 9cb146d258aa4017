#include "core/reporter.hpp"

#include "core/file_io.hpp"

namespace wms {

bool EndsTheRun(FailureKind kind) {
    return kind == FailureKind::DataError || kind == FailureKind::StorageLimit || kind == FailureKind::ProgramError;
}

void Reporter::ReportFailure(FailureKind kind, MessageIcon icon, std::string_view text, std::string_view title) {
    // The failures that end the run come from a record of the input being read;
    // the others name their file in their text.
    const std::string place = EndsTheRun(kind) ? CurrentInputPlace() : std::string();
    // After a cancel, a reader may take the cut input for a short or broken
    // file: that is no news to the user, who asked for the stop.
    if (cancelled()) return;
    showFailure(Failure{kind, icon, text, title, place});
    if (kind > recorded_) {
        recorded_ = kind;
        recordedPlace_ = place;
    }
    if (EndsTheRun(kind)) stop_ = true;
}

void Reporter::noteCancelled() {
    // A fault of the program itself stays what the command met: the run ends on it.
    if (recorded_ == FailureKind::ProgramError) return;
    recorded_ = FailureKind::Cancelled;
    recordedPlace_.clear();
}

std::string Reporter::CurrentInputPlace() const {
    if (reading_ == nullptr) return {};
    if (reading_->number() == 0) return reading_->path();
    return reading_->path() + ":" + std::to_string(reading_->number());
}

void Reporter::log(std::string_view text) {
    const FixedText<128> line(text);
    bool scrolled = false;
    if (log_ != nullptr) {
        ++log_->count;
        if (log_->count <= kMessageLogCapacity) {
            log_->lines[log_->count - 1] = line;
        } else {
            for (int k = 1; k < kMessageLogCapacity; ++k) log_->lines[k - 1] = log_->lines[k];
            log_->lines[kMessageLogCapacity - 1] = line;
            log_->count = kMessageLogCapacity;
            scrolled = true;
        }
    }
    showLogLine(line.trimmed(), scrolled);
    if (onLogLine) onLogLine(line.trimmed());
}

void Reporter::emptyLog() {
    if (log_ != nullptr) {
        for (auto& line : log_->lines) line.clear();
        log_->count = 0;
    }
    logEmptied();
}

void Reporter::beginCommand() {
    ClearRecordedFailure();
    stop_ = false;
}

void Reporter::resetRun() {
    ClearRecordedFailure();
    clearCancel();
    resetProgress();
    stop_ = false;
    altered_ = false;
    WriterChanges = {};
}

}  // namespace wms
