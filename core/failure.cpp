#include "core/failure.hpp"

#include "core/file_io.hpp"
#include "core/state.hpp"

namespace wms {

namespace {
FailureKind g_recorded = FailureKind::None;
}

bool EndsTheRun(FailureKind kind) {
    return kind == FailureKind::DataError || kind == FailureKind::StorageLimit || kind == FailureKind::ProgramError;
}

void ReportFailure(FailureKind kind, MessageIcon icon, std::string_view text, std::string_view title) {
    // The failures that end the run come from a record of the input being read;
    // the others name their file in their text.
    const std::string source = EndsTheRun(kind) ? CurrentInputPlace() : std::string();
    ShowMessageBoxFrom(source, kButtonsOk, icon, 1, text, title);
    if (kind > g_recorded) g_recorded = kind;
    if (EndsTheRun(kind)) QuitRequested = true;
}

FailureKind RecordedFailure() { return g_recorded; }

void ClearRecordedFailure() { g_recorded = FailureKind::None; }

}  // namespace wms
