#pragma once
// Text encodings: the 8-bit formats hold names and comments in one code page
// (Windows-1252 unless the user picks another), the XML and CSV
// formats hold UTF-8. Each entry remembers which of the two its texts are in
// (PoiEntry::textIsUtf8), and texts are converted only at the edge of a format
// of the other kind, through glibc's iconv. Between two formats of the same kind
// the bytes pass unchanged.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace wms {

inline constexpr std::string_view kDefaultCodePage = "WINDOWS-1252";

// The code page is a setting of the run (ConverterSettings::TextCodePage,
// core/state.hpp), passed to each conversion.

// Why a name cannot be the code page of the 8-bit formats.
enum class CodePageFault {
    None,      // it can
    Unknown,   // iconv cannot convert between it and UTF-8 both ways
    Suffix,    // it carries iconv's suffixes (//TRANSLIT, //IGNORE), which change how characters are replaced
    NotAscii,  // ASCII does not stay one byte a character (UTF-16, EBCDIC)
    Stateful,  // it shifts between character sets (ISO-2022-JP, UTF-7): its shift sequences
               // cannot survive fields that are cut and padded by bytes
};
CodePageFault CheckCodePage(std::string_view name);
// Whether the name can be the code page of the 8-bit formats.
inline bool IsKnownCodePage(std::string_view name) { return CheckCodePage(name) == CodePageFault::None; }
// Whether the text is plain ASCII, which every accepted code page keeps as it is.
bool IsAscii(std::string_view text);
// Whether the code page is UTF-8 itself (then the 8-bit formats hold UTF-8 too).
bool CodePageIsUtf8(std::string_view codePage);

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsUtf8(std::string_view text);
// The length of the well-formed UTF-8 sequence that starts text, 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text);
// Appends the UTF-8 form of a Unicode scalar value (not a surrogate, at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t character);

// The longest start of text no longer than n bytes that does not end inside a
// UTF-8 sequence: a name cut to its field never keeps half a character.
std::string_view CutUtf8(std::string_view text, std::size_t n);

// A text converted between the code page and UTF-8. changed is set when a
// character had to be replaced: in the code page by its closest ASCII form
// (Ł gives L) or by "?" where it has none; in UTF-8 by "?" for a byte the code
// page does not define.
struct Converted {
    std::string text;
    bool changed = false;
};
Converted CodePageToUtf8(std::string_view text, const std::string& codePage);
Converted Utf8ToCodePage(std::string_view text, const std::string& codePage);

// Converts texts between two encodings as iconv names them, whatever the code
// page setting: a format that names its own code page (.gpi) reads and writes
// through one of these. Characters are replaced as above: a byte the source
// leaves undefined by "?", a character the target lacks by its closest form
// there or "?". It keeps its iconv descriptors open: make one and reuse it.
class TextConversion {
public:
    TextConversion(const std::string& from, const std::string& to);
    ~TextConversion();
    TextConversion(const TextConversion&) = delete;
    TextConversion& operator=(const TextConversion&) = delete;

    // Whether iconv knows both encodings.
    bool valid() const;
    Converted convert(std::string_view text);

private:
    struct Descriptors;
    std::unique_ptr<Descriptors> descriptors_;
};

// Entry text in UTF-8, whichever encoding the entry holds it in. Bytes that are
// not UTF-8 in a UTF-8 entry are replaced by "?" (changed is then set).
Converted TextAsUtf8(std::string_view text, bool textIsUtf8, const std::string& codePage);

}  // namespace wms
