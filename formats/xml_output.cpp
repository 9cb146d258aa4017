#include "formats/xml_output.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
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

namespace {

// The shortest decimal that reads back to the float, for the values positions
// take (from 1/1024 to below 1024 either side of zero), found directly: the
// fewest decimals k for which the float times 10^k lies close enough to a
// whole number m, m then being the nearest (ties to even), as std::to_chars
// chooses among decimals of that length. Every step is exact in double: the
// float's 24 bits times 10^k (k <= 12) need at most 52 bits, and the distances
// compared are a power of two times 10^k. False for any other value. (Writing
// GPX spent a quarter of its instructions in the general conversion; this
// search costs about two thirds of it.)
bool AppendShortDegrees(std::string& out, float value) {
    const float magnitude = std::fabs(value);
    if (!(magnitude >= 1.0f / 1024 && magnitude < 1024.0f)) return false;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    // A decimal reads back to this float when it lies within half a step of it
    // (the step below is half as large at a power of two); one exactly half a
    // step away reads back to it when its last bit is even. The step is the
    // float's last bit: 2^(exponent - 150) for the biased exponent.
    const int exponent = static_cast<int>(bits >> 23);
    const std::uint64_t halfStepBits = static_cast<std::uint64_t>(exponent - 150 - 1 + 1023) << 52;
    double above = 0;
    std::memcpy(&above, &halfStepBits, sizeof above);
    double below = fraction == 0 ? above / 2 : above;
    const bool boundsReadBack = (fraction & 1) == 0;
    // (At a power of two the room below is smaller, so the whole number above
    // could read back where the nearer one below does not; for none of the
    // powers of two in the range does that happen at the fewest decimals.)
    constexpr double kRoundingShift = 4503599627370496.0;  // 2^52: adding it rounds to a whole number, ties to even
    double scaled = magnitude;
    for (int decimals = 0; decimals <= 12; ++decimals, scaled *= 10.0, above *= 10.0, below *= 10.0) {
        const double whole = (scaled + kRoundingShift) - kRoundingShift;
        const double off = whole - scaled;
        const double room = off >= 0 ? above : below;
        const double distance = std::fabs(off);
        if (!(distance < room || (boundsReadBack && distance == room))) continue;
        // The digits of the whole number, a decimal point put before the last `decimals`.
        char text[32];
        char* const end = text + sizeof text;
        char* p = end;
        auto digits = static_cast<std::uint64_t>(whole);
        for (int place = 0; place < decimals; ++place) {
            *--p = static_cast<char>('0' + digits % 10);
            digits /= 10;
        }
        if (decimals > 0) *--p = '.';
        do {
            *--p = static_cast<char>('0' + digits % 10);
            digits /= 10;
        } while (digits != 0);
        if (value < 0) *--p = '-';
        out.append(p, static_cast<std::size_t>(end - p));
        return true;
    }
    return false;
}

}  // namespace

void AppendDegreesText(std::string& out, float value) {
    if (AppendShortDegrees(out, value)) return;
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
