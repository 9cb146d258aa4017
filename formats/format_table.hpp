#pragma once
// The one list of file formats: which extension selects which reader and which
// writer, and how each appears in the file dialogs' lists of file kinds. The
// driver, the command-line converter and its --help all read these tables.

#include <span>
#include <string>
#include <string_view>

namespace wms {

struct ReaderFormat {
    std::string_view extension;    // lower case, three characters
    std::string_view description;  // as shown in the Open dialog, e.g. "TomTom Overlays (*.ov2)"
    void (*read)();                // appends the file named by InputFileName to the table
};

// The text encoding a format holds its names and comments in.
enum class TextEncoding {
    CodePage,  // 8-bit text in TextCodePage: entries read from UTF-8 are converted before writing
    Utf8,      // the writer converts entries read in the code page itself
};

inline bool CommentsWritten() { return true; }
inline bool CommentsNotWritten() { return false; }

struct WriterFormat {
    std::string_view extension;
    std::string_view description;  // as shown in the Save dialog
    void (*write)();               // writes the table to the file named by OutputFileName
    TextEncoding text = TextEncoding::CodePage;
    // Whether the writer writes the entries' comments, with the settings in
    // force: a comment it never writes is not changed on the way.
    bool (*writesComments)() = CommentsWritten;
    // Run once the file is written and its count logged, for a file that goes
    // beside it (the overlay's symbol bitmap); reports its own failures.
    void (*besideOutput)() = nullptr;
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
