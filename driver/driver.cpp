#include "driver/driver.hpp"

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.hpp"
#include "core/file_io.hpp"
#include "core/message_log.hpp"
#include "core/paths.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "core/trace.hpp"
#include "formats/format_table.hpp"
#include "formats/write_rules.hpp"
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

// The list of extensions the format table has a reader (writer) for: "asc, ov2, ...".
template <typename Format>
std::string ExtensionList(std::span<const Format> formats) {
    std::string known;
    for (const auto& format : formats) {
        if (!known.empty()) known += ", ";
        known += format.extension;
    }
    return known;
}

// Whether the file name (after the last folder separator) ends in a dot and
// something after it: otherwise what the dispatch looked at is no extension.
bool NameHasExtension(std::string_view path) {
    const std::size_t folderEnd = path.find_last_of("/\\");
    const std::string_view name = folderEnd == std::string_view::npos ? path : path.substr(folderEnd + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot != std::string_view::npos && dot + 1 < name.size();
}

// One box for a chosen file whose extension selects no reader or writer.
void ReportUnsupportedType(std::string_view action, const std::string& path, std::string_view extension,
                           const std::string& known) {
    const std::string reason = NameHasExtension(path)
                                   ? "No file type has the extension \"" + std::string(extension) + "\"."
                                   : std::string("The file name has no extension.");
    ReportFailure(FailureKind::UnsupportedType, kIconExclamation,
                  std::string(action) + " " + path + "\r" + reason + "\rChoose one of: " + known,
                  "Unsupported file type");
}

// Shows the Open File selector. Returns the reader of the chosen file's
// extension once InputFileName names it; nullptr when the dialog was cancelled
// or the extension selects no reader (reported); then the table, the log and
// InputFileName are as they were.
const ReaderFormat* ChooseInputFile() {
    TraceLog("Subroutine Open");
    std::string path = InputFileName.str();
    SelectFile(OpenFilterText(), FileDialogMode::Open, path, "Open File");
    if (LastDialogResult() != 1) return nullptr;
    if (path.size() > kPathLength) {
        // Cutting it would name another file: refuse it, and the run reads nothing.
        ReportInputFailure("Cannot open", path, ENAMETOOLONG);
        return nullptr;
    }

    const PathText chosen(path);
    ExtensionCode = SplitExtension(chosen.trimmed()).extension;
    const ReaderFormat* reader = FindReader(ExtensionCode.view());
    if (reader == nullptr) {
        // Reading nothing would look like an empty file; the table stays as it is.
        ReportUnsupportedType("Cannot read", chosen.str(), ExtensionCode.trimmed(), ExtensionList(ReaderFormats()));
        return nullptr;
    }
    InputFileName = chosen;
    return reader;
}

// Logs the input line and runs the reader on InputFileName.
void ReadInputFile(const ReaderFormat& reader) {
    LogLine("Reading from ... " + ShownPath(InputFileName));
    reader.read();
}

// While an 8-bit writer runs, the names and comments of entries read from a
// UTF-8 format are held in the code page; the table gets its own texts back
// afterwards, so a later save in a UTF-8 format loses nothing. An entry counts
// as changed to fit the code page only for a text the writer writes.
class CodePageTexts {
public:
    explicit CodePageTexts(bool commentsWritten) {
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
            const bool nameChanged = name.changed || name.text.size() > entry.name.size();
            const bool commentChanged = comment.changed || comment.text.size() > entry.comment.size();
            if (nameChanged || (commentsWritten && commentChanged)) ++ChangedTextEntries;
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

// What the writer changed so that its records read back, one line a kind.
void LogWriterChanges(const WriterFormat& writer) {
    if (WriterChanges.replacedEntries > 0) {
        LogLine(std::to_string(WriterChanges.replacedEntries) + " entries changed to fit the ." +
                std::string(writer.extension) + " file");
        DataAltered = true;
    }
    if (WriterChanges.cutEntries > 0) {
        LogLine(std::to_string(WriterChanges.cutEntries) + " entries with " + std::string(WriterChanges.cutField) +
                " cut to " + std::to_string(WriterChanges.cutLength) + " characters");
        DataAltered = true;
    }
}

void RunWriter(const WriterFormat& writer) {
    ChangedTextEntries = 0;
    WriterChanges = {};
    if (writer.text == TextEncoding::CodePage) {
        CodePageTexts converted(writer.writesComments());
        writer.write();
    } else {
        writer.write();
    }
}

}  // namespace

void Open() {
    if (const ReaderFormat* reader = ChooseInputFile()) ReadInputFile(*reader);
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

    if (path.size() > kPathLength) {
        ReportOutputFailure("Cannot create", path, std::strerror(ENAMETOOLONG));
        TraceLog("Exit from Subroutine Save");
        return;
    }
    OutputFileName = path;
    ExtensionCode = SplitExtension(OutputFileName.trimmed()).extension;
    const WriterFormat* writer = FindWriter(ExtensionCode.view());
    if (writer == nullptr) {
        // Nothing is written, so the log must not say that anything was.
        ReportUnsupportedType("Cannot save", OutputFileName.str(), ExtensionCode.trimmed(),
                              ExtensionList(WriterFormats()));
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
        LogWriterChanges(*writer);
        if (writer->besideOutput != nullptr) writer->besideOutput();
    }
    TraceLog("Exit from Subroutine Save");
}

void OpenCommand() {
    TraceLog("File open");
    // The table and the log are emptied only once a file has been chosen: a
    // cancelled dialog (or a file no reader takes) keeps what is held.
    const ReaderFormat* reader = ChooseInputFile();
    if (reader == nullptr) return;
    ClearTable();
    ForgetCoordinatesAsRead();
    TraceLog("Window clear");
    EmptyMessageLog();
    ReadInputFile(*reader);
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
