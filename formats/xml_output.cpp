#include "formats/xml_output.hpp"

#include <array>
#include <charconv>
#include <system_error>

#include "core/text_encoding.hpp"

namespace wms {

namespace {

// The bytes that go into XML as they are: all but markup characters, control
// characters and the first byte of U+FFFE and U+FFFF.
constexpr std::array<bool, 256> kXmlPlain = [] {
    std::array<bool, 256> plain{};
    for (unsigned c = 0x20; c < 256; ++c) plain[c] = c != '&' && c != '<' && c != '>' && c != '"' && c != 0xEF;
    return plain;
}();

}  // namespace

void AppendXmlEscaped(std::string& out, std::string_view text, bool& changed) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        while (i < text.size() && kXmlPlain[static_cast<unsigned char>(text[i])]) ++i;
        out.append(text.substr(start, i - start));
        if (i == text.size()) break;
        const char c = text[i];
        // U+FFFE and U+FFFF are no characters in XML.
        if (const std::string_view three = text.substr(i, 3); three == "\xEF\xBF\xBE" || three == "\xEF\xBF\xBF") {
            out += '?';
            changed = true;
            i += 3;
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t':
            case '\r':
            case '\n':
                out += ' ';
                changed = true;
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += '?';
                    changed = true;
                } else {
                    out += c;
                }
        }
        ++i;
    }
}

std::string XmlEscaped(std::string_view text, bool& changed) {
    std::string out;
    out.reserve(text.size() + 8);
    AppendXmlEscaped(out, text, changed);
    return out;
}

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the "&" at text[at] starts what an HTML reader would take for a
// character reference: a name or number ended by ";".
bool StartsReference(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '#') ++i;
    const std::size_t start = i;
    while (i < text.size() && i - start < 10 && (IsAsciiLetter(text[i]) || (text[i] >= '0' && text[i] <= '9'))) ++i;
    return i > start && i < text.size() && text[i] == ';';
}

std::string HtmlSafe(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '<' && (IsAsciiLetter(next) || next == '/' || next == '!' || next == '?')) {
            out += "&lt;";
        } else if (text[i] == '&' && StartsReference(text, i)) {
            out += "&amp;";
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

void XmlTextsOf(const PoiEntry& entry, const std::string& codePage, bool commentIsHtml, EntryXmlTexts& texts) {
    // Where the name is blank the identifier stands in for it; identifiers come
    // only from the 8-bit formats.
    const bool fromIdent = entry.name.isBlank();
    const std::string_view nameAsHeld = fromIdent ? entry.ident.trimmed() : entry.name.trimmed();
    const std::string_view commentAsHeld = entry.comment.trimmed();
    bool changed = false;
    // ASCII is the same text in UTF-8 and in every code page: it needs no conversion.
    const bool nameIsAscii = IsAscii(nameAsHeld), commentIsAscii = IsAscii(commentAsHeld);
    Converted name, comment;
    if (!nameIsAscii) {
        name = TextAsUtf8(nameAsHeld, !fromIdent && entry.textIsUtf8, codePage);
        changed = name.changed;
    }
    if (!commentIsAscii) {
        comment = TextAsUtf8(commentAsHeld, entry.textIsUtf8, codePage);
        changed = comment.changed || changed;
    }
    std::string_view commentText = commentIsAscii ? commentAsHeld : std::string_view(comment.text);
    if (commentIsHtml && commentText.find_first_of("<&") != std::string_view::npos) {
        comment.text = HtmlSafe(commentText);
        commentText = comment.text;
    }
    texts.name.clear();
    texts.comment.clear();
    AppendXmlEscaped(texts.name, nameIsAscii ? nameAsHeld : std::string_view(name.text), changed);
    AppendXmlEscaped(texts.comment, commentText, changed);
    texts.changed = changed;
}

EntryXmlTexts XmlTextsOf(const PoiEntry& entry, const std::string& codePage, bool commentIsHtml) {
    EntryXmlTexts texts;
    XmlTextsOf(entry, codePage, commentIsHtml, texts);
    return texts;
}

void AppendDegreesText(std::string& out, float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc{}) {
        out += '0';
        return;
    }
    out.append(buffer, result.ptr);
}

std::string DegreesText(float value) {
    std::string text;
    AppendDegreesText(text, value);
    return text;
}

}  // namespace wms
