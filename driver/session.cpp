#include "driver/session.hpp"

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "core/file_io.hpp"
#include "formats/utf8_input.hpp"
#include "core/paths.hpp"
#include "core/trace.hpp"

namespace wms {

namespace {

// Log lines are built in a 256-character buffer; the log itself keeps 128.
constexpr std::size_t kLogLineBuffer = 256;
constexpr int kShownPathLength = 50;

std::string ShownPath(const PathText& path) { return ShortenPath(path.trimmed(), kShownPathLength).str(); }

// The list of extensions the format table has a reader (writer) for: "asc, ov2, ...".
template <typename Format>
std::string ExtensionList(std::span<const Format> formats) {
    std::string known;
    for (const auto& format : formats) {
        if (format.byNameOnly) continue;
        for (std::string_view extension : ExtensionsOf(format)) {
            if (!known.empty()) known += ", ";
            known += extension;
        }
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

// One report for a chosen file whose extension selects no reader or writer.
void ReportUnsupportedType(Reporter& reporter, std::string_view action, const std::string& path,
                           std::string_view extension, const std::string& known) {
    const std::string reason = NameHasExtension(path)
                                   ? "No file type has the extension \"" + std::string(extension) + "\"."
                                   : std::string("The file name has no extension.");
    reporter.ReportFailure(FailureKind::UnsupportedType, kIconExclamation,
                           std::string(action) + " " + path + "\r" + reason + "\rChoose one of: " + known,
                           "Unsupported file type");
}

// What the writer changed so that its records read back, one line a kind.
void LogWriterChanges(Reporter& reporter, const WriterFormat& writer, const ConverterSettings& settings,
                      const auto& log) {
    const WriterChangeCounts& changes = reporter.WriterChanges;
    if (changes.changedTextEntries > 0) {
        const std::string target = writer.text == TextEncoding::Utf8
                                       ? "the ." + std::string(writer.extension) + " file"
                                       : settings.TextCodePage;
        log(std::to_string(changes.changedTextEntries) + " entries changed to fit " + target);
        reporter.noteAltered();
    }
    if (changes.replacedEntries > 0) {
        log(std::to_string(changes.replacedEntries) + " entries changed to fit the ." +
            std::string(writer.extension) + " file");
        reporter.noteAltered();
    }
    if (changes.cutEntries > 0) {
        log(std::to_string(changes.cutEntries) + " entries with " + std::string(changes.cutField) + " cut to " +
            std::to_string(changes.cutLength) + " characters");
        reporter.noteAltered();
    }
}

}  // namespace

Session::Session(Reporter& reporter) : reporter_(reporter) { reporter_.attachLog(&log_); }

void Session::log(std::string_view line) {
    std::string text(line);
    if (text.size() > kLogLineBuffer) text.resize(kLogLineBuffer);
    reporter_.log(FixedText<kLogLineBuffer>(text).trimmed());
}

Outcome Session::outcome(std::int32_t entries) const {
    return {reporter_.RecordedFailure(), reporter_.RecordedPlace(), entries, reporter_.DataAltered()};
}

// Returns the reader of the chosen file's extension once InputFileName names
// it; nullptr when the path or its extension cannot be taken (reported): then
// the table, the log and InputFileName are as they were.
const ReaderFormat* Session::chooseInput(const std::string& path) {
    if (path.size() > kPathLength) {
        // Cutting it would name another file: refuse it, and the run reads nothing.
        ReportInputFailure(reporter_, "Cannot open", path, ENAMETOOLONG);
        return nullptr;
    }
    const PathText chosen(path);
    const ReaderFormat* reader = inputFormat_ != nullptr ? inputFormat_ : FindReaderForPath(chosen.trimmed());
    if (reader == nullptr) {
        // Reading nothing would look like an empty file; the table stays as it is.
        ReportUnsupportedType(reporter_, "Cannot read", chosen.str(), PathExtension(chosen.trimmed()),
                              ExtensionList(ReaderFormats()));
        return nullptr;
    }
    inputFileName_ = chosen;
    return reader;
}

Outcome Session::read(const ReaderFormat& reader) {
    log("Reading from ... " + ShownPath(inputFileName_));
    InputFile in(inputFileName_.str(), reporter_);
    const std::int32_t before = table_.PoiCount();
    reader.read(in, table_, settings_, reporter_);
    if (reader.categoryFromFileName) CategoriseByFileName(table_, before, inputFileName_.str(), settings_.TextCodePage);
    // A cancel asked for while the reader ran stops the command even when the
    // reader had already taken the last bytes: the user is told nothing was read.
    if (reporter_.cancelRequested()) reporter_.noteCancelled();
    return outcome(table_.PoiCount());
}

Outcome Session::open(const std::string& path) {
    reporter_.beginCommand();
    const ReaderFormat* reader = chooseInput(path);
    if (reader == nullptr) return outcome(table_.PoiCount());
    // The table and the log are emptied only once a file a reader takes has
    // been chosen: a path that cannot be read keeps what is held.
    table_.clear();
    table_.setCapacity(settings_.capacity);
    TraceLog("Window clear");
    reporter_.emptyLog();
    return read(*reader);
}

Outcome Session::append(const std::string& path) {
    reporter_.beginCommand();
    table_.setCapacity(settings_.capacity);
    const ReaderFormat* reader = chooseInput(path);
    if (reader == nullptr) return outcome(table_.PoiCount());
    return read(*reader);
}

Outcome Session::save(const std::string& path) {
    reporter_.beginCommand();
    reporter_.WriterChanges = {};
    if (path.size() > kPathLength) {
        ReportOutputFailure(reporter_, "Cannot create", path, std::strerror(ENAMETOOLONG));
        return outcome(0);
    }
    outputFileName_ = path;
    const WriterFormat* writer =
        outputFormat_ != nullptr ? outputFormat_ : FindWriterForPath(outputFileName_.trimmed());
    if (writer == nullptr) {
        // Nothing is written, so the log must not say that anything was.
        ReportUnsupportedType(reporter_, "Cannot save", outputFileName_.str(), PathExtension(outputFileName_.trimmed()),
                              ExtensionList(WriterFormats()));
        return outcome(0);
    }

    const bool gridOutput = settings_.AscCoordMode && writer->extension == "asc";
    log((gridOutput ? "OSGB output to ... " : "Output to ... ") + ShownPath(outputFileName_));

    OutputFile out(outputFileName_.str(), reporter_);
    writer->write(table_, out, settings_, reporter_);
    if (reporter_.RecordedFailure() != FailureKind::None) return outcome(0);
    const bool one = singularCountLine_ && table_.PoiCount() == 1;
    log(std::to_string(table_.PoiCount()) + (one ? " POI entry written" : " POI entries written"));
    LogWriterChanges(reporter_, *writer, settings_, [this](const std::string& line) { log(line); });
    if (writer->besideOutput != nullptr) writer->besideOutput(out, reporter_);
    return outcome(table_.PoiCount());
}

void Session::clear() {
    table_.clear();
    reporter_.emptyLog();
    reporter_.resetRun();
    inputFileName_.clear();
    outputFileName_.clear();
}

}  // namespace wms
