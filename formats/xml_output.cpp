#include "formats/xml_output.hpp"

#include <charconv>
#include <system_error>

#include "core/text_encoding.hpp"

namespace wms {

std::string XmlEscaped(std::string_view text, bool& changed) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // U+FFFE and U+FFFF are no characters in XML.
        if (const std::string_view three = text.substr(i, 3); three == "\xEF\xBF\xBE" || three == "\xEF\xBF\xBF") {
            out += '?';
            changed = true;
            i += 2;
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
    }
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

EntryXmlTexts XmlTextsOf(const PoiEntry& entry, const std::string& codePage, bool commentIsHtml) {
    // Where the name is blank the identifier stands in for it; identifiers come
    // only from the 8-bit formats.
    Converted name = entry.name.isBlank() ? TextAsUtf8(entry.ident.trimmed(), false, codePage)
                                          : TextAsUtf8(entry.name.trimmed(), entry.textIsUtf8, codePage);
    Converted comment = TextAsUtf8(entry.comment.trimmed(), entry.textIsUtf8, codePage);
    if (commentIsHtml) comment.text = HtmlSafe(comment.text);
    bool changed = name.changed || comment.changed;
    EntryXmlTexts texts{XmlEscaped(name.text, changed), XmlEscaped(comment.text, changed), false};
    texts.changed = changed;
    return texts;
}

std::string DegreesText(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc{}) return "0";
    return std::string(buffer, result.ptr);
}

}  // namespace wms
