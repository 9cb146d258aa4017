#pragma once
// The one list of file formats: which extension selects which reader and which
// writer, and how each appears in the file dialogs' lists of file kinds. The
// driver, the command-line converter and its --help all read these tables.

#include <span>
#include <string>
#include <string_view>

#include "formats/format_signatures.hpp"

namespace wms {

struct ReaderFormat {
    std::string_view extension;    // lower case, three characters
    std::string_view description;  // as shown in the Open dialog, e.g. "TomTom Overlays (*.ov2)"
    ReaderFunction read;           // appends the input's entries to the table
};

// The text encoding a format holds its names and comments in.
enum class TextEncoding {
    CodePage,  // 8-bit text in the run's code page: entries read from UTF-8 are converted before writing
    Utf8,      // the writer converts entries read in the code page itself
};

inline bool CommentsWritten(const ConverterSettings&) { return true; }
inline bool CommentsNotWritten(const ConverterSettings&) { return false; }

struct WriterFormat {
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
};

// In the order of the dialogs' lists (the first is selected when a dialog opens).
std::span<const ReaderFormat> ReaderFormats();
std::span<const WriterFormat> WriterFormats();

// nullptr when the extension selects no reader (writer).
const ReaderFormat* FindReader(std::string_view extension);
const WriterFormat* FindWriter(std::string_view extension);

// "desc|pattern|desc|pattern|..." for the file selectors. The Open dialog's
// list starts with "All POI files (*.asc;*.ov2;...)", whose pattern holds
// every readable extension.
std::string OpenFilterText();
std::string SaveFilterText();

}  // namespace wms
