#include "formats/xml_plain.hpp"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/text_encoding.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

// The longest tag, comment or CDATA section the fast reader takes; a longer
// one goes to expat, which applies its own limit.
constexpr std::size_t kItemLimit = 1 << 20;
// The longest character reference taken (&#x0010FFFF; and the like).
constexpr std::size_t kReferenceLimit = 12;
// The deepest nesting taken.
constexpr std::size_t kDepthLimit = 4096;
// The most attributes a tag may have (each is compared with those before it).
constexpr std::size_t kAttributeLimit = 32;

enum : std::uint8_t {
    kNameStart = 1,  // A-Z a-z _ :
    kName = 2,       // ... and 0-9 . -
    kSpace = 4,      // blank, tab, CR, LF
    kTextStop = 8,   // ends a run of text being checked: < & CR ] a control byte or a byte >= 0x80
    kValueStop = 16, // ends a run of an attribute value: < & tab CR LF a control byte, >= 0x80
    kWantedStop = 32,  // ends a run of text being handed over: < & CR NUL
};
// Every loop over a run stops at a NUL byte (a control byte, no name or white
// space), so the NUL that follows the document ends a run without a bounds check.

constexpr std::array<std::uint8_t, 256> MakeClasses() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t bits = 0;
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (letter || c == '_' || c == ':') bits |= kNameStart | kName;
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') bits |= kName;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') bits |= kSpace;
        const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
        if (control || c >= 0x80 || c == '<' || c == '&' || c == '\r' || c == ']') bits |= kTextStop;
        if (control || c >= 0x80 || c == '<' || c == '&' || c == '\t' || c == '\r' || c == '\n') bits |= kValueStop;
        if (c == '<' || c == '&' || c == '\r' || c == 0) bits |= kWantedStop;
        table[static_cast<std::size_t>(c)] = bits;
    }
    return table;
}
constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

bool Is(char c, std::uint8_t bits) { return (kClasses[static_cast<unsigned char>(c)] & bits) != 0; }

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 character of an XML document at p (p[0] >= 0x80), or
// 0 for a byte sequence expat refuses there: a malformed or overlong sequence, a
// surrogate, U+FFFE, U+FFFF or a code point past U+10FFFF.
std::size_t Utf8Length(const char* p, const char* end) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    const std::size_t left = static_cast<std::size_t>(end - p);
    const unsigned char lead = b(0);
    if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && IsContinuation(b(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !IsContinuation(b(1)) || !IsContinuation(b(2))) return 0;
        if (lead == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (lead == 0xED && b(1) > 0x9F) return 0;  // a surrogate
        if (lead == 0xEF && b(1) == 0xBF && b(2) >= 0xBE) return 0;  // U+FFFE, U+FFFF
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !IsContinuation(b(1)) || !IsContinuation(b(2)) || !IsContinuation(b(3))) return 0;
        if (lead == 0xF0 && b(1) < 0x90) return 0;  // overlong
        if (lead == 0xF4 && b(1) > 0x8F) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

// Whether a character reference may name the code point: a character XML allows.
bool IsXmlCharacter(std::uint32_t code) {
    if (code < 0x20) return code == '\t' || code == '\n' || code == '\r';
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    if (code == 0xFFFE || code == 0xFFFF) return false;
    return code <= 0x10FFFF;
}

// Where text first occurs in [p, end), or nullptr.
const char* Find(const char* p, const char* end, std::string_view text) {
    return static_cast<const char*>(memmem(p, static_cast<std::size_t>(end - p), text.data(), text.size()));
}

bool StartsWith(const char* p, const char* end, std::string_view text) {
    return static_cast<std::size_t>(end - p) >= text.size() && std::memcmp(p, text.data(), text.size()) == 0;
}

// One reader for both uses: it looks at every byte and answers whether the
// document is plain; with Emit it also hands the events of each item (a tag, a
// run of text, a comment or a CDATA section) to the handler once the item is
// found plain, so a document that stops being plain has had exactly the events
// before that item handed over.
template <bool Emit>
class Scanner {
public:
    Scanner(std::string_view document, PlainXmlHandler* handler)
        : p_(document.data()), end_(document.data() + document.size()), handler_(handler), item_(p_) {}

    // Where the item that was not plain begins (after run() answered false).
    const char* item() const { return item_; }
    // Whether the last event handed over is the end of an empty-element tag
    // that ends where that item begins.
    bool emptyEndAtItem() const { return emptyEndAt_ == item_; }

    bool run() {
        if (StartsWith(p_, end_, "\xEF\xBB\xBF")) p_ += 3;
        if (StartsWith(p_, end_, "<?xml") && !declaration()) return false;
        // Before the root element: white space and comments.
        for (;;) {
            skipSpace();
            if (p_ == end_) return false;  // no element
            if (StartsWith(p_, end_, "<!--")) {
                if (!comment()) return false;
                continue;
            }
            if (p_ + 1 < end_ && *p_ == '<' && Is(p_[1], kNameStart)) break;
            return false;
        }
        if (!content()) return false;
        if (Emit && handler_->stopRequested) return true;
        // After it: the same.
        for (;;) {
            item_ = p_;
            skipSpace();
            if (p_ == end_) return true;
            if (!StartsWith(p_, end_, "<!--") || !comment()) return false;
        }
    }

private:
    void skipSpace() {
        while (Is(*p_, kSpace)) ++p_;
    }

    // S? = S? and an opening quote, after an attribute's name; p_ moves past the quote.
    bool equalsAndQuote(char& quote) {
        skipSpace();
        if (*p_ != '=') return false;
        ++p_;
        skipSpace();
        if (*p_ != '"' && *p_ != '\'') return false;
        quote = *p_++;
        return true;
    }

    // S? = S? and a quoted value of the declaration, compared exactly or ignoring letter case.
    bool declarationValue(std::string_view name, std::initializer_list<std::string_view> accepted,
                          bool ignoreCase) {
        const char* before = p_;
        skipSpace();
        if (p_ == before || !StartsWith(p_, end_, name)) return false;
        p_ += name.size();
        char quote = 0;
        if (!equalsAndQuote(quote)) return false;
        const char* value = p_;
        while (p_ != end_ && *p_ != quote) ++p_;
        if (p_ == end_) return false;
        const std::string_view text(value, static_cast<std::size_t>(p_ - value));
        ++p_;
        for (const std::string_view candidate : accepted) {
            if (text.size() != candidate.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < text.size() && same; ++i) {
                same = (ignoreCase ? AsciiUpper(text[i]) : text[i]) == candidate[i];
            }
            if (same) return true;
        }
        return false;
    }

    bool optionalDeclarationValue(std::string_view name, std::initializer_list<std::string_view> accepted,
                                  bool ignoreCase) {
        const char* before = p_;
        skipSpace();
        const bool present = p_ != before && StartsWith(p_, end_, name);
        p_ = before;
        return !present || declarationValue(name, accepted, ignoreCase);
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, the last two optional.
    bool declaration() {
        p_ += 5;
        if (p_ == end_ || !Is(*p_, kSpace)) return false;  // <?xml-stylesheet ...?> and the like
        if (!declarationValue("version", {"1.0"}, false)) return false;
        if (!optionalDeclarationValue("encoding", {"UTF-8"}, true)) return false;
        if (!optionalDeclarationValue("standalone", {"yes", "no"}, false)) return false;
        skipSpace();
        if (!StartsWith(p_, end_, "?>")) return false;
        p_ += 2;
        return true;
    }

    // Checks the characters of [p, end) that are not ASCII or are control bytes.
    static bool checkChars(const char* p, const char* end) {
        while (p != end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x80) {
                const std::size_t n = Utf8Length(p, end);
                if (n == 0) return false;
                p += n;
                continue;
            }
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            ++p;
        }
        return true;
    }

    // <!-- ... -->: no "--" inside.
    bool comment() {
        const char* body = p_ + 4;
        const char* dashes = Find(body, end_, "--");
        if (dashes == nullptr || dashes + 2 == end_ || dashes[2] != '>') return false;
        if (static_cast<std::size_t>(dashes - p_) > kItemLimit || !checkChars(body, dashes)) return false;
        p_ = dashes + 3;
        return true;
    }

    // <![CDATA[ ... ]]>: its text as it stands, line ends made LF.
    bool cdata() {
        const char* body = p_ + 9;
        const char* close = Find(body, end_, "]]>");
        if (close == nullptr) return false;
        if (static_cast<std::size_t>(close - p_) > kItemLimit || !checkChars(body, close)) return false;
        if constexpr (Emit) {
            if (handler_->wantsCharacters) emitNormalised(body, close);
        }
        p_ = close + 3;
        return true;
    }

    // Hands over text with its line ends made LF.
    void emitNormalised(const char* p, const char* end) {
        const char* run = p;
        while (p != end && !handler_->stopRequested) {
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
            if (cr == nullptr) break;
            if (cr != run) handler_->characters(run, {run, static_cast<std::size_t>(cr - run)});
            if (handler_->stopRequested) return;
            handler_->characters(cr, "\n");
            p = cr + 1;
            if (p != end && *p == '\n') ++p;
            run = p;
        }
        if (run != end && !handler_->stopRequested) handler_->characters(run, {run, static_cast<std::size_t>(end - run)});
    }

    // A reference at p_ ('&'): decoded into out; p_ moves past it.
    bool reference(std::string& out) {
        const char* start = p_ + 1;
        const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(end_ - start), kReferenceLimit);
        const char* semicolon = static_cast<const char*>(std::memchr(start, ';', room));
        if (semicolon == nullptr) return false;
        const std::string_view name(start, static_cast<std::size_t>(semicolon - start));
        p_ = semicolon + 1;
        if (name == "amp") return out += '&', true;
        if (name == "lt") return out += '<', true;
        if (name == "gt") return out += '>', true;
        if (name == "quot") return out += '"', true;
        if (name == "apos") return out += '\'', true;
        if (name.size() < 2 || name[0] != '#') return false;
        std::uint32_t code = 0;
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8) return false;
        for (const char c : digits) {
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<std::uint32_t>(c - '0');
            } else if (hex && c >= 'a' && c <= 'f') {
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (hex && c >= 'A' && c <= 'F') {
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
            code = code * (hex ? 16 : 10) + digit;
            if (code > 0x10FFFF) return false;
        }
        if (!IsXmlCharacter(code)) return false;
        AppendUtf8(out, static_cast<char32_t>(code));
        return true;
    }

    // A name at p_ (empty when there is none), and in local the part of it
    // after its last colon (an element's name without its namespace prefix),
    // found on the way.
    std::string_view qualifiedName(std::string_view& local) {
        const char* start = p_;
        if (!Is(*p_, kNameStart)) return {};
        const char* after = *p_ == ':' ? p_ + 1 : p_;
        ++p_;
        while (Is(*p_, kName)) {
            if (*p_ == ':') after = p_ + 1;
            ++p_;
        }
        local = {after, static_cast<std::size_t>(p_ - after)};
        return {start, static_cast<std::size_t>(p_ - start)};
    }

    // An attribute value after its opening quote, decoded and normalised
    // (tab, CR, LF and CR LF each become one blank) into values_.
    bool attributeValue(char quote) {
        for (;;) {
            const char* run = p_;
            while (*p_ != quote && !Is(*p_, kValueStop)) ++p_;
            values_.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return false;
            const char c = *p_;
            if (c == quote) {
                ++p_;
                return true;
            }
            if (c == '&') {
                if (!reference(values_)) return false;
            } else if (c == '\t' || c == '\n') {
                values_ += ' ';
                ++p_;
            } else if (c == '\r') {
                values_ += ' ';
                ++p_;
                if (p_ != end_ && *p_ == '\n') ++p_;
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                const std::size_t n = Utf8Length(p_, end_);
                if (n == 0) return false;
                values_.append(p_, n);
                p_ += n;
            } else {
                return false;  // '<' or a control byte
            }
        }
    }

    // A start tag or an empty-element tag at p_ ('<' and a name's first character).
    bool startTag() {
        const char* at = p_;
        ++p_;
        std::string_view local;
        const std::string_view element = qualifiedName(local);
        values_.clear();
        offsets_.clear();
        bool empty = false;
        for (;;) {
            const char* beforeSpace = p_;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == '>') {
                ++p_;
                break;
            }
            if (*p_ == '/') {
                if (p_ + 1 == end_ || p_[1] != '>') return false;
                p_ += 2;
                empty = true;
                break;
            }
            if (p_ == beforeSpace) return false;  // attributes are set apart by white space
            std::string_view unused;
            const std::string_view attribute = qualifiedName(unused);
            char quote = 0;
            if (attribute.empty() || !equalsAndQuote(quote)) return false;
            if (offsets_.size() == 2 * kAttributeLimit) return false;
            for (std::size_t i = 0; i < offsets_.size(); i += 2) {
                if (values_.compare(offsets_[i], attribute.size(), attribute) == 0 &&
                    values_[offsets_[i] + attribute.size()] == '\0') {
                    return false;  // the same attribute twice
                }
            }
            offsets_.push_back(values_.size());
            values_.append(attribute);
            values_ += '\0';
            offsets_.push_back(values_.size());
            if (!attributeValue(quote)) return false;
            values_ += '\0';
            if (static_cast<std::size_t>(p_ - at) > kItemLimit) return false;
        }
        if (static_cast<std::size_t>(p_ - at) > kItemLimit) return false;
        if (!empty && open_.size() == kDepthLimit) return false;
        if constexpr (Emit) {
            attributes_.clear();
            for (const std::size_t offset : offsets_) attributes_.push_back(values_.data() + offset);
            attributes_.push_back(nullptr);
            handler_->start(at, local, attributes_.data());
            // An empty-element tag is one item: its end follows even a stop
            // asked for at its start, as with expat, placed after the tag.
            if (empty) {
                handler_->end(p_, local);
                emptyEndAt_ = p_;
            }
            if (handler_->stopRequested) return true;
        }
        if (!empty) open_.push_back({element, local});
        return true;
    }

    // An end tag at p_ ("</"). It must name the element last opened, compared
    // in place (no name character may follow it).
    bool endTag() {
        const char* at = p_;
        p_ += 2;
        const OpenElement element = open_.back();
        if (!StartsWith(p_, end_, element.name)) return false;
        p_ += element.name.size();
        if (Is(*p_, kName)) return false;
        skipSpace();
        if (*p_ != '>') return false;
        ++p_;
        open_.pop_back();
        if constexpr (Emit) handler_->end(at, element.local);
        return true;
    }

    // Text up to the next '<': checked, then handed over when wanted.
    bool text() {
        const char* run = p_;
        for (;;) {
            while (!Is(*p_, kTextStop)) ++p_;
            if (p_ == end_ || *p_ == '<') break;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '&') {
                decoded_.clear();
                if (!reference(decoded_)) return false;
            } else if (c == '\r') {
                ++p_;
            } else if (c == ']') {
                if (StartsWith(p_, end_, "]]>")) return false;
                ++p_;
            } else if (c >= 0x80) {
                const std::size_t n = Utf8Length(p_, end_);
                if (n == 0) return false;
                p_ += n;
            } else {
                return false;  // a control byte
            }
        }
        if constexpr (Emit) {
            if (handler_->wantsCharacters) emitText(run);
        }
        return true;
    }

    // Hands over the text checked from `from` to p_: line ends made LF,
    // references decoded.
    void emitText(const char* from) {
        const char* const end = p_;
        p_ = from;
        const char* run = p_;
        for (;;) {
            while (!Is(*p_, kWantedStop)) ++p_;
            if (p_ != run) handler_->characters(run, {run, static_cast<std::size_t>(p_ - run)});
            if (p_ == end || handler_->stopRequested) break;
            const char* at = p_;
            if (*p_ == '\r') {
                ++p_;
                if (p_ != end_ && *p_ == '\n') ++p_;
                handler_->characters(at, "\n");
            } else {
                decoded_.clear();
                reference(decoded_);
                handler_->characters(at, decoded_);
            }
            if (handler_->stopRequested) break;
            run = p_;
        }
        p_ = end;
    }

    // The root element and all inside it, from its start tag at p_.
    bool content() {
        item_ = p_;
        if (!startTag()) return false;
        while (!open_.empty()) {
            if (Emit && handler_->stopRequested) return true;
            item_ = p_;
            if (p_ == end_) return false;  // the document ends inside an element
            if (*p_ != '<') {
                if (!text()) return false;
                continue;
            }
            if (p_ + 1 == end_) return false;
            const char next = p_[1];
            if (next == '/') {
                if (!endTag()) return false;
            } else if (Is(next, kNameStart)) {
                if (!startTag()) return false;
            } else if (StartsWith(p_, end_, "<!--")) {
                if (!comment()) return false;
            } else if (StartsWith(p_, end_, "<![CDATA[")) {
                if (!cdata()) return false;
            } else {
                return false;  // a processing instruction, a declaration, a stray '<'
            }
        }
        return true;
    }

    const char* p_;
    const char* end_;
    PlainXmlHandler* handler_;
    struct OpenElement {
        std::string_view name;   // as written
        std::string_view local;  // without its prefix
    };
    std::vector<OpenElement> open_;       // the elements open, outermost first
    std::string values_;                  // the current tag's attribute names and values, each ending in NUL
    std::vector<std::size_t> offsets_;    // where each begins in values_
    std::vector<const char*> attributes_;
    std::string decoded_;                 // a reference in text, decoded
    const char* item_;                    // where the item being read begins
    const char* emptyEndAt_ = nullptr;    // where the last empty-element tag's end was placed
};

}  // namespace

bool IsPlainXml(std::string_view document) { return Scanner<false>(document, nullptr).run(); }

PlainXmlRead ReadPlainXml(std::string_view document, PlainXmlHandler& handler) {
    Scanner<true> scanner(document, &handler);
    if (scanner.run()) return {};
    return {false, scanner.item(), scanner.emptyEndAtItem()};
}

XmlPlace PlaceIn(std::string_view document, const char* at, XmlPlace from) {
    XmlPlace place = from.at != nullptr && from.at <= at ? from : XmlPlace{1, 0, document.data()};
    const char* p = place.at;
    while (p < at) {
        const char c = *p++;
        if (c == '\n') {
            ++place.line;
            place.column = 0;
        } else if (c == '\r') {
            ++place.line;
            place.column = 0;
            if (p < at && *p == '\n') ++p;
        } else if (!IsContinuation(static_cast<unsigned char>(c))) {
            ++place.column;
        }
    }
    place.at = at;
    return place;
}

}  // namespace wms
