#pragma once
// The one list of file formats: which name and which extensions select which
// reader and which writer, and how each appears in the file dialogs' lists of
// file kinds. The driver, the command-line converter and its --help all read
// these tables.
//
// A path selects a format by its extension, letter case ignored: an extension
// of more than three letters (.geojson) is looked up whole first; otherwise, and
// when the whole one selects nothing, its first three letters are (.ov21 is an
// overlay, as it always was).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/format_signatures.hpp"

namespace wms {

struct ReaderFormat {
    std::string_view name;         // for --input-format, e.g. "ov2", "geojson"
    std::string_view extension;    // lower case, the one the format is known by
    std::string_view description;  // as shown in the Open dialog, e.g. "TomTom Overlays (*.ov2)"
    ReaderFunction read;           // appends the input's entries to the table
    std::string_view moreExtensions = {};  // further extensions, blank-separated ("json")
    // A format chosen by its name only: its extension selects another format's
    // reader, and the Open dialog does not list it.
    bool byNameOnly = false;
    // A format with no category of its own: its entries take the file's name
    // without its extension as their category (Speedcams.ov2 holds speed cameras).
    bool categoryFromFileName = false;
};

// The text encoding a format holds its names and comments in.
enum class TextEncoding {
    CodePage,  // 8-bit text in the run's code page: entries read from UTF-8 are converted before writing
    Utf8,      // the writer converts entries read in the code page itself
};

inline bool CommentsWritten(const ConverterSettings&) { return true; }
inline bool CommentsNotWritten(const ConverterSettings&) { return false; }

struct WriterFormat {
    std::string_view name;  // for --output-format
    std::string_view extension;
    std::string_view description;  // as shown in the Save dialog
    WriterFunction write;          // writes the table to the output
    TextEncoding text = TextEncoding::CodePage;
    // Whether the writer writes the entries' comments, with the settings in
    // force: a comment it never writes is not changed on the way.
    bool (*writesComments)(const ConverterSettings&) = CommentsWritten;
    // Run once the file is written and its count logged, for a file that goes
    // beside it (the overlay's symbol bitmap); reports its own failures.
    void (*besideOutput)(const OutputFile& out, Reporter& reporter) = nullptr;
    std::string_view moreExtensions = {};
    // Chosen by its name only (--output-format): its extension writes another format.
    bool byNameOnly = false;
};

// In the order of the dialogs' lists (the first is selected when a dialog opens).
std::span<const ReaderFormat> ReaderFormats();
std::span<const WriterFormat> WriterFormats();

// nullptr when the extension (lower case, whole) selects no reader (writer).
const ReaderFormat* FindReader(std::string_view extension);
const WriterFormat* FindWriter(std::string_view extension);

// The lower-case extension of a path's file name, whole ("" when it has none).
std::string PathExtension(std::string_view path);
// The reader (writer) the extension of the path selects; nullptr when none does.
const ReaderFormat* FindReaderForPath(std::string_view path);
const WriterFormat* FindWriterForPath(std::string_view path);
// The reader (writer) of a format's name; an extension is taken as a name too
// ("--output-format ov2"), letter case ignored. nullptr when none has it.
const ReaderFormat* FindReaderByName(std::string_view name);
const WriterFormat* FindWriterByName(std::string_view name);

// Every extension of a format: its own, then the further ones.
std::vector<std::string_view> ExtensionsOf(std::string_view extension, std::string_view moreExtensions);
template <typename Format>
std::vector<std::string_view> ExtensionsOf(const Format& format) {
    return ExtensionsOf(format.extension, format.moreExtensions);
}

// "desc|pattern|desc|pattern|..." for the file selectors. The Open dialog's
// list starts with "All POI files (*.asc;*.ov2;...)", whose pattern holds
// every readable extension.
std::string OpenFilterText();
std::string SaveFilterText();

}  // namespace wms
