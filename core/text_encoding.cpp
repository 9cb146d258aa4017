#include "core/text_encoding.hpp"
#include "toolkit/text.hpp"

#include <iconv.h>
#include <locale.h>

#include <array>
#include <cerrno>
#include <memory>

namespace wms {

// Every code page we accept keeps ASCII as it is (IsKnownCodePage checks it).
bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One iconv conversion descriptor, closed when dropped.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (cd_ != kNoConverter) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != kNoConverter; }

    // Converts as much of in as it can, appending to out; returns false at the
    // first sequence it cannot convert (in then starts there). The counts iconv
    // gives back are checked before they are used: a conversion that claims to
    // have taken more than it was given, or that makes no progress, ends here.
    bool convert(std::string_view& in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
        std::array<char, 512> buffer;
        while (!in.empty()) {
            char* inPtr = const_cast<char*>(in.data());
            std::size_t inLeft = in.size();
            char* outPtr = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            const int error = errno;
            if (inLeft > in.size() || outLeft > buffer.size()) return false;
            out.append(buffer.data(), buffer.size() - outLeft);
            const std::size_t taken = in.size() - inLeft;
            in.remove_prefix(taken);
            if (result == static_cast<std::size_t>(-1) && error != E2BIG) return false;
            if (taken == 0 && outLeft == buffer.size()) return false;
        }
        return true;
    }

    // The bytes of the whole text, the return to the initial shift state
    // included; false when a character cannot be converted.
    bool convertWhole(std::string_view in, std::string& out) {
        if (!convert(in, out)) return false;
        std::array<char, 64> buffer;
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            outLeft > buffer.size()) {
            return false;
        }
        out.append(buffer.data(), buffer.size() - outLeft);
        return true;
    }

private:
    iconv_t cd_;
};

// The conversions for the current code page, opened once per code page.
struct CodePageConverters {
    std::string codePage;
    std::unique_ptr<TextConversion> toUtf8, fromUtf8;
};

// Each thread keeps the descriptors of the code page it converts last: iconv's
// descriptors hold conversion state and must not be shared between threads, and
// opening them for every text would cost more than the conversion.
CodePageConverters& Converters(const std::string& codePage) {
    thread_local CodePageConverters converters;
    if (converters.codePage != codePage || !converters.toUtf8) {
        converters.codePage = codePage;
        converters.toUtf8 = std::make_unique<TextConversion>(codePage, "UTF-8");
        converters.fromUtf8 = std::make_unique<TextConversion>("UTF-8", codePage);
    }
    return converters;
}

// Length of the UTF-8 sequence that starts text, or 0 when it is not a well-formed one.
std::size_t SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (overlong || surrogate || value > 0x10FFFF) return 0;
    return length;
}

// The closest form of one character in the code page. glibc transliterates
// according to the thread's locale: C.UTF-8 knows the Latin letters with strokes
// and accents (Ł gives L), the C locale knows Cyrillic and Greek (Ж gives ZH).
// "?" when neither has a form.
std::string Transliterated(std::string_view character, Converter& converter) {
    for (const char* localeName : {"C.UTF-8", "C"}) {
        const locale_t locale = newlocale(LC_CTYPE_MASK, localeName, static_cast<locale_t>(nullptr));
        if (locale == static_cast<locale_t>(nullptr)) continue;
        const locale_t previous = uselocale(locale);
        std::string out;
        std::string_view in = character;
        const bool converted = converter.convert(in, out);
        uselocale(previous);
        freelocale(locale);
        if (converted && !out.empty() && out != "?") return out;
    }
    return "?";
}

// Whether every character the code page holds is written as the same bytes
// wherever it stands, as a field that is cut and padded by bytes needs. An
// encoding that shifts between character sets (ISO-2022-JP, ISO-2022-KR, UTF-7)
// writes a character differently beside another one, or needs bytes at the end
// to shift back. Tried with characters of many scripts; those the code page
// lacks are passed over.
bool HasFixedForms(Converter& converter) {
    static constexpr std::string_view kSamples[] = {"é", "Ł", "Ж", "α", "א", "ا", "ก", "€", "日", "中", "한", "\xF0\x9F\x98\x80"};
    for (const std::string_view sample : kSamples) {
        std::string alone;
        if (!converter.convertWhole(sample, alone)) continue;
        const std::string twice = std::string(sample) + std::string(sample);
        const std::string between = "a" + std::string(sample) + "a";
        std::string twiceOut, betweenOut;
        if (!converter.convertWhole(twice, twiceOut) || twiceOut != alone + alone) return false;
        if (!converter.convertWhole(between, betweenOut) || betweenOut != "a" + alone + "a") return false;
    }
    return true;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) { return text.empty() ? 0 : SequenceLength(text); }

void AppendUtf8(std::string& out, char32_t character) {
    const auto continuation = [](char32_t bits) { return static_cast<char>(0x80 | (bits & 0x3F)); };
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += continuation(character);
    } else if (character < 0x10000) {
        out += static_cast<char>(0xE0 | (character >> 12));
        out += continuation(character >> 6);
        out += continuation(character);
    } else {
        out += static_cast<char>(0xF0 | (character >> 18));
        out += continuation(character >> 12);
        out += continuation(character >> 6);
        out += continuation(character);
    }
}

bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string_view CutUtf8(std::string_view text, std::size_t n) {
    if (text.size() <= n) return text;
    // Back up over continuation bytes to the start of the character cut in two.
    std::size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
    return text.substr(0, end);
}

CodePageFault CheckCodePage(std::string_view name) {
    // iconv reads "//" and what follows as instructions, not as part of the name.
    if (name.find('/') != std::string_view::npos) return CodePageFault::Suffix;
    if (name.empty()) return CodePageFault::Unknown;
    if (FoldedKey(name, "-_") == "utf8") return CodePageFault::None;
    const std::string codePage(name);
    Converter from(codePage, "UTF-8"), to("UTF-8", codePage);
    if (!from.valid() || !to.valid()) return CodePageFault::Unknown;
    // The 8-bit formats need ASCII to stay one byte each (UTF-16 or EBCDIC would not).
    const std::string_view ascii = "AZaz09 ,.;\"'\t";
    std::string out;
    if (!from.convertWhole(ascii, out) || out != ascii) return CodePageFault::NotAscii;
    return HasFixedForms(from) ? CodePageFault::None : CodePageFault::Stateful;
}

// The key "utf8" of FoldedKey(codePage, "-_"), compared without building it:
// every text an 8-bit writer puts out asks this.
bool CodePageIsUtf8(std::string_view codePage) {
    constexpr std::string_view kKey = "utf8";
    std::size_t matched = 0;
    for (const char c : codePage) {
        if (c == '-' || c == '_') continue;
        if (matched == kKey.size() || AsciiLower(c) != kKey[matched]) return false;
        ++matched;
    }
    return matched == kKey.size();
}

Converted CodePageToUtf8(std::string_view text, const std::string& codePage) {
    if (CodePageIsUtf8(codePage) || IsAscii(text)) return TextAsUtf8(text, true, codePage);
    return Converters(codePage).toUtf8->convert(text);
}

Converted Utf8ToCodePage(std::string_view text, const std::string& codePage) {
    if (CodePageIsUtf8(codePage) || IsAscii(text)) return TextAsUtf8(text, true, codePage);
    return Converters(codePage).fromUtf8->convert(text);
}

struct TextConversion::Descriptors {
    Descriptors(const std::string& from, const std::string& to)
        : converter(to, from), transliterating(to + "//TRANSLIT", from), fromUtf8(FoldedKey(from, "-_") == "utf8") {}
    Converter converter, transliterating;
    bool fromUtf8;
};

TextConversion::TextConversion(const std::string& from, const std::string& to)
    : descriptors_(std::make_unique<Descriptors>(from, to)) {}

TextConversion::~TextConversion() = default;

bool TextConversion::valid() const { return descriptors_->converter.valid(); }

Converted TextConversion::convert(std::string_view text) {
    Converted result;
    while (!descriptors_->converter.convert(text, result.text) && !text.empty()) {
        // From UTF-8, a character the target lacks; otherwise a byte the source
        // leaves undefined (0x81 in Windows-1252), or a multibyte character cut
        // short at the end.
        const std::size_t length = descriptors_->fromUtf8 ? SequenceLength(text) : 0;
        if (length == 0) {
            result.text += '?';
            text.remove_prefix(1);
        } else {
            result.text += Transliterated(text.substr(0, length), descriptors_->transliterating);
            text.remove_prefix(length);
        }
        result.changed = true;
    }
    return result;
}

Converted TextAsUtf8(std::string_view text, bool textIsUtf8, const std::string& codePage) {
    if (!textIsUtf8 && !CodePageIsUtf8(codePage)) return CodePageToUtf8(text, codePage);
    Converted result;
    if (IsUtf8(text)) {
        result.text = text;
        return result;
    }
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
        if (length == 0) {
            result.text += '?';
            result.changed = true;
            text.remove_prefix(1);
        } else {
            result.text += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return result;
}

}  // namespace wms
