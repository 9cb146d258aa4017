#include "driver/driver.hpp"

#include <string>

#include "core/failure.hpp"
#include "core/message_log.hpp"
#include "core/paths.hpp"
#include "core/state.hpp"
#include "core/trace.hpp"
#include "formats/format_table.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {

namespace {

// Log lines are built in a 256-character buffer; the log itself keeps 128.
constexpr std::size_t kLogLineBuffer = 256;
constexpr int kShownPathLength = 50;

void LogLine(std::string line) {
    if (line.size() > kLogLineBuffer) line.resize(kLogLineBuffer);
    AppendToMessageLog(FixedText<kLogLineBuffer>(line).trimmed());
}

std::string ShownPath(const PathText& path) { return ShortenPath(path.trimmed(), kShownPathLength).str(); }

void ReportNoWriter(const std::string& path, std::string_view extension) {
    std::string known;
    for (const auto& format : WriterFormats()) {
        if (!known.empty()) known += ", ";
        known += format.extension;
    }
    ReportFailure(FailureKind::UnsupportedType, kIconExclamation,
                  "Cannot save " + path + "\rNo file type has the extension \"" + std::string(extension) +
                      "\".\rChoose one of: " + known,
                  "Unsupported file type");
}

}  // namespace

void Open() {
    TraceLog("Subroutine Open");
    std::string path = InputFileName.str();
    SelectFile(OpenFilterText(), FileDialogMode::Open, path, "Open File");
    if (LastDialogResult() != 1) return;

    InputFileName = path;
    LogLine("Reading from ... " + ShownPath(InputFileName));
    ExtensionCode = SplitExtension(InputFileName.trimmed()).extension;
    if (const ReaderFormat* reader = FindReader(ExtensionCode.view())) reader->read();
}

void Save() {
    TraceLog("Subroutine Save");
    if (InputFileName.isBlank()) {
        ShowMessageBox(kButtonsOk, kIconInformation, 1, "No input file selected", "TomTom Log File");
        return;
    }
    std::string path = FolderOfPath(InputFileName.trimmed()).str();
    SelectFile(SaveFilterText(), FileDialogMode::Save, path, "Save File");
    if (LastDialogResult() != 1) {
        TraceLog("Exit from Subroutine Save");
        return;
    }

    OutputFileName = path;
    ExtensionCode = SplitExtension(OutputFileName.trimmed()).extension;
    const WriterFormat* writer = FindWriter(ExtensionCode.view());
    if (writer == nullptr) {
        // Nothing is written, so the log must not say that anything was.
        ReportNoWriter(OutputFileName.str(), ExtensionCode.trimmed());
        TraceLog("Exit from Subroutine Save");
        return;
    }

    const bool gridOutput = AscCoordMode && ExtensionCode.view() == "asc";
    LogLine((gridOutput ? "OSGB output to ... " : "Output to ... ") + ShownPath(OutputFileName));

    ClearRecordedFailure();
    writer->write();
    if (RecordedFailure() == FailureKind::None) LogLine(std::to_string(PoiCount) + " POI entries written");
    TraceLog("Exit from Subroutine Save");
}

void OpenCommand() {
    TraceLog("File open");
    ClearTable();
    TraceLog("Window clear");
    EmptyMessageLog();
    Open();
}

void AppendCommand() {
    TraceLog("File Append");
    Open();
}

void SaveCommand() {
    TraceLog("File save");
    Save();
}

}  // namespace wms
