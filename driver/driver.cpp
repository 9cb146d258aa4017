#include "driver/driver.hpp"

#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/message_log.hpp"
#include "core/paths.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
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

// While an 8-bit writer runs, the names and comments of entries read from a
// UTF-8 format are held in the code page; the table gets its own texts back
// afterwards, so a later save in a UTF-8 format loses nothing.
class CodePageTexts {
public:
    CodePageTexts() {
        if (CodePageIsUtf8()) return;
        for (int i = 1; i <= PoiCount; ++i) {
            PoiEntry& entry = Poi(i);
            if (!entry.textIsUtf8) continue;
            entry.textIsUtf8 = false;
            const Converted name = Utf8ToCodePage(entry.name.trimmed());
            const Converted comment = Utf8ToCodePage(entry.comment.trimmed());
            if (name.text == entry.name.trimmed() && comment.text == entry.comment.trimmed()) {
                unchanged_.push_back(i);  // ASCII: the same bytes in both
                continue;
            }
            held_.push_back({i, entry.name, entry.comment});
            entry.name = name.text;
            entry.comment = comment.text;
            const bool cut = name.text.size() > entry.name.size() || comment.text.size() > entry.comment.size();
            if (name.changed || comment.changed || cut) ++ChangedTextEntries;
        }
    }
    ~CodePageTexts() {
        for (const int position : unchanged_) Poi(position).textIsUtf8 = true;
        for (const Held& held : held_) {
            PoiEntry& entry = Poi(held.position);
            entry.name = held.name;
            entry.comment = held.comment;
            entry.textIsUtf8 = true;
        }
    }
    CodePageTexts(const CodePageTexts&) = delete;
    CodePageTexts& operator=(const CodePageTexts&) = delete;

private:
    struct Held {
        int position;
        decltype(PoiEntry::name) name;
        decltype(PoiEntry::comment) comment;
    };
    std::vector<int> unchanged_;
    std::vector<Held> held_;  // the UTF-8 texts of entries whose bytes differ in the code page
};

void RunWriter(const WriterFormat& writer) {
    ChangedTextEntries = 0;
    if (writer.text == TextEncoding::CodePage) {
        CodePageTexts converted;
        writer.write();
    } else {
        writer.write();
    }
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
    RunWriter(*writer);
    if (RecordedFailure() == FailureKind::None) {
        LogLine(std::to_string(PoiCount) + " POI entries written");
        if (ChangedTextEntries > 0) {
            std::string target = TextCodePage;
            if (writer->text == TextEncoding::Utf8) {
                target = "the ." + std::string(writer->extension) + " file";
            }
            LogLine(std::to_string(ChangedTextEntries) + " entries changed to fit " + target);
            DataAltered = true;
        }
    }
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
