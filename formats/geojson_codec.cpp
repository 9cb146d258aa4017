#include "formats/geojson_codec.hpp"

#include <simdjson.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "core/text_encoding.hpp"
#include "toolkit/text.hpp"

namespace wms::geojson {
namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;

static_assert(kPadding >= simdjson::SIMDJSON_PADDING, "the decoder's padding must cover the parser's");

// ---------------------------------------------------------------- text helpers

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// The four hex digits at the start of text as a number, none when they are not.
std::optional<std::uint32_t> HexQuad(std::string_view text) {
    if (text.size() < 4) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + 4, value, 16);
    if (error != std::errc{} || end != text.data() + 4) return std::nullopt;
    return value;
}

struct Unescaped {
    bool valid = true;       // every escape is one JSON allows
    bool replaced = false;   // a lone surrogate became U+FFFD
    std::size_t faultAt = 0;  // where the first escape JSON does not allow starts
};

// The content of a JSON string (between its quotes) with its escapes decoded
// into out (when out is given). Unpaired surrogates become U+FFFD.
Unescaped UnescapeJsonString(std::string_view raw, std::string* out) {
    Unescaped result;
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t backslash = raw.find('\\', i);
        if (out) out->append(raw.substr(i, backslash - i));
        if (backslash == std::string_view::npos) break;
        i = backslash + 1;
        const Unescaped invalid{false, result.replaced, backslash};
        if (i >= raw.size()) return invalid;
        const char kind = raw[i++];
        char simple = 0;
        switch (kind) {
            case '"': simple = '"'; break;
            case '\\': simple = '\\'; break;
            case '/': simple = '/'; break;
            case 'b': simple = '\b'; break;
            case 'f': simple = '\f'; break;
            case 'n': simple = '\n'; break;
            case 'r': simple = '\r'; break;
            case 't': simple = '\t'; break;
            case 'u': break;
            default: return invalid;
        }
        if (simple) {
            if (out) *out += simple;
            continue;
        }
        const std::optional<std::uint32_t> unit = HexQuad(raw.substr(i));
        if (!unit) return invalid;
        i += 4;
        std::uint32_t code = *unit;
        if (code >= 0xD800 && code <= 0xDBFF && raw.substr(i, 2) == "\\u") {
            const std::optional<std::uint32_t> low = HexQuad(raw.substr(i + 2));
            if (!low) return {false, result.replaced, i};
            if (*low >= 0xDC00 && *low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                i += 6;
            }
        }
        if (code >= 0xD800 && code <= 0xDFFF) {
            result.replaced = true;
            if (out) out->append(kReplacementCharacter);
        } else if (out) {
            AppendUtf8(*out, code);
        }
    }
    return result;
}

// Whether text is one JSON number, nothing before or after it.
bool IsJsonNumber(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else if (digits() == 0) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

// The value of a JSON number's text; none when it is beyond a double's range.
std::optional<double> NumberValue(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The value of a plain decimal number ("-5.25478", "51", "0.5": no exponent, at
// most 15 digits), computed exactly as the general reading does but without it:
// the digits make a whole number that a double holds exactly, and one division
// by an exact power of ten rounds once, to the nearest double, as the general
// reading does. false for any other text, which the caller reads the general
// way (and so refuses what is no JSON number as before).
bool PlainDecimalValue(std::string_view text, double& value) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    const std::size_t integerStart = i;
    std::uint64_t digits = 0;
    std::size_t count = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
        ++i;
        ++count;
    }
    // JSON allows no leading zero ("01"), and a number needs a digit before any point.
    if (i == integerStart || (text[integerStart] == '0' && i - integerStart > 1)) return false;
    std::size_t decimals = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fractionStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && count < 16) {
            digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
            ++i;
            ++count;
        }
        decimals = i - fractionStart;
        if (decimals == 0) return false;
    }
    // More digits, an exponent or anything else: the general reading.
    if (i != text.size() || count > 15) return false;
    value = static_cast<double>(digits) / kPowersOfTen[decimals];
    if (negative) value = -value;
    return true;
}

bool FitsFloat(double value) {
    return std::isfinite(value) && std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

// The first '"' or '\\' in [p, end), or end when there is none. Reads eight
// bytes at a time, up to seven past end: the decoder's text is always followed
// by kPadding bytes it may read.
[[gnu::always_inline]] inline const char* QuoteOrBackslash(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
        for (; p < end; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            // A byte of x is zero where the word holds the character; the lowest
            // zero byte sets the lowest high bit of (x - ones) & ~x.
            const std::uint64_t quotes = word ^ (kOnes * '"'), backslashes = word ^ (kOnes * '\\');
            const std::uint64_t found = (((quotes - kOnes) & ~quotes) | ((backslashes - kOnes) & ~backslashes)) & kHighs;
            if (found != 0) return std::min(p + std::countr_zero(found) / 8, end);
        }
        return end;
    } else {
        while (p < end && *p != '"' && *p != '\\') ++p;
        return p;
    }
}

// ---------------------------------------------------------------- places

struct Place {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

// Line and column of a byte offset: lines end at LF, CR LF or a CR alone; the
// column counts characters (UTF-8 lead bytes) from 1.
Place PlaceOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    Place place;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++place.line;
            lineStart = i + 1;
        }
    }
    for (std::size_t i = lineStart; i < offset; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++place.column;
    }
    return place;
}

// Where the fault stage one of the parser found lies, found by a plain walk of
// the text (only on the way to an error, so speed does not matter): the first
// byte that is not UTF-8, the first control character inside a string, or the
// opening quote of a string that is never closed.
std::size_t LocateTextFault(std::string_view text, error_code code) {
    bool inString = false;
    std::size_t stringStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) return code == simdjson::UTF8_ERROR ? i : text.size();
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                i += 2;
                continue;
            }
            if (c == '"') inString = false;
            if (static_cast<unsigned char>(c) < 0x20 && code == simdjson::UNESCAPED_CHARS) return i;
        } else if (c == '"') {
            inString = true;
            stringStart = i;
        }
        i += length;
    }
    return inString ? stringStart : text.size();
}

// How the arrays and objects of a text close, by a plain walk (only on the way
// to an error): where the top-level value ends (npos when it never does).
std::size_t EndOfTopLevel(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && --depth <= 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// One sentence for what the parser found wrong.
std::string JsonFaultMessage(error_code code) {
    switch (code) {
        case simdjson::EMPTY: return "The document is empty: there is no JSON in it";
        case simdjson::UTF8_ERROR: return "The text is not UTF-8";
        case simdjson::UNESCAPED_CHARS: return "A control character inside a string is not escaped";
        case simdjson::UNCLOSED_STRING: return "A string is not closed";
        case simdjson::TAPE_ERROR:
            return "The JSON is malformed: a comma, colon, bracket or brace is missing or out of place";
        case simdjson::INCOMPLETE_ARRAY_OR_OBJECT: return "The document ends before its arrays and objects are closed";
        case simdjson::T_ATOM_ERROR:
        case simdjson::F_ATOM_ERROR:
        case simdjson::N_ATOM_ERROR:
        case simdjson::INCORRECT_TYPE: return "The JSON is malformed: a value that is no string, number, true, false or null";
        case simdjson::NUMBER_ERROR: return "A number is malformed";
        case simdjson::STRING_ERROR: return "A string holds an escape JSON does not allow";
        case simdjson::MEMALLOC: return "There is not enough memory to read the document";
        case simdjson::DEPTH_ERROR: return "The arrays and objects nest too deep";
        default: return std::string("The JSON is malformed: ") + simdjson::error_message(code);
    }
}

std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string quoted = "\"";
    quoted.append(text.substr(0, kShown));
    if (text.size() > kShown) quoted += "...";
    return quoted + "\"";
}

std::string_view TypeName(od::json_type type) {
    switch (type) {
        case od::json_type::array: return "an array";
        case od::json_type::object: return "an object";
        case od::json_type::number: return "a number";
        case od::json_type::string: return "a string";
        case od::json_type::boolean: return "true or false";
        case od::json_type::null: return "null";
    }
    return "a value";
}

// ---------------------------------------------------------------- the walk

// A text field and how strong the property was that gave it: a property earlier
// in the field's list (a lower rank) wins over a later one. The text is held
// where it lies in the document, or in the slot's own string when it had
// escapes (its unescaped form lives only until the next string is read).
struct Slot {
    std::string_view value;
    std::string owned;
    int rank = INT_MAX;
    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    bool wants(int candidate) const { return candidate < rank; }
    void set(int candidate, std::string_view text, bool inDocument) {
        rank = candidate;
        if (inDocument) {
            value = text;
        } else {
            owned.assign(text);
            value = owned;
        }
    }
};

// What a feature's properties say about its points.
struct FeatureTexts {
    Slot name, comment, category, symbol;
    std::optional<float> elevation;
    bool savedPlace = false;  // has the map service's URL of a saved place
};

struct Position {
    float longitude = 0, latitude = 0;
    std::optional<float> elevation;
};

// Where a value sits in a feature's properties, for the property tables.
enum class Scope { Properties, LowerLocation, UpperLocation };

struct PropertyRule {
    Scope scope;
    std::string_view key;
    Slot FeatureTexts::*slot;  // null for ele
    int rank;
};

constexpr PropertyRule kPropertyRules[] = {
    {Scope::Properties, "name", &FeatureTexts::name, 0},
    {Scope::Properties, "Name", &FeatureTexts::name, 1},
    {Scope::Properties, "title", &FeatureTexts::name, 2},
    {Scope::Properties, "Title", &FeatureTexts::name, 3},
    {Scope::LowerLocation, "name", &FeatureTexts::name, 4},
    {Scope::UpperLocation, "Business Name", &FeatureTexts::name, 5},
    {Scope::Properties, "description", &FeatureTexts::comment, 0},
    {Scope::Properties, "Description", &FeatureTexts::comment, 1},
    {Scope::Properties, "desc", &FeatureTexts::comment, 2},
    {Scope::Properties, "cmt", &FeatureTexts::comment, 3},
    {Scope::LowerLocation, "address", &FeatureTexts::comment, 4},
    {Scope::UpperLocation, "Address", &FeatureTexts::comment, 5},
    {Scope::Properties, "category", &FeatureTexts::category, 0},
    {Scope::Properties, "symbol", &FeatureTexts::symbol, 0},
    {Scope::Properties, "marker-symbol", &FeatureTexts::symbol, 1},
    {Scope::Properties, "sym", &FeatureTexts::symbol, 2},
};

const PropertyRule* FindRule(Scope scope, std::string_view key) {
    for (const PropertyRule& rule : kPropertyRules) {
        if (rule.scope == scope && rule.key == key) return &rule;
    }
    return nullptr;
}

bool IsPointKind(std::string_view type) { return type == "Point" || type == "MultiPoint"; }

bool IsGeometryType(std::string_view type) {
    return IsPointKind(type) || type == "GeometryCollection" || type == "LineString" || type == "MultiLineString" ||
           type == "Polygon" || type == "MultiPolygon";
}

// Names of coordinate reference systems that mean WGS84 longitude, latitude.
bool IsWgs84Name(std::string_view name) {
    for (std::string_view known : {"CRS84", "CRS:84", "EPSG::4326", "EPSG:4326", "EPSG:4979", "EPSG::4979"}) {
        if (name.size() >= known.size() && name.substr(name.size() - known.size()) == known) return true;
    }
    return false;
}

class Decoder {
public:
    Decoder(std::string_view text, const std::function<bool(const Point&)>& take, Decoded& out)
        : text_(text), take_(take), out_(out) {}

    // Walks the document; false when it stopped early (an error or the limit).
    bool document(od::document& doc) {
        document_ = &doc;
        od::json_type type;
        if (failed(doc.type().get(type))) return false;
        if (type != od::json_type::object) {
            const char* at = nullptr;
            if (doc.current_location().get(at)) at = text_.data();
            return fail(at, "The document is " + std::string(TypeName(type)) +
                                ", not a GeoJSON object (a FeatureCollection, a Feature or a geometry)");
        }
        od::object root;
        if (failed(doc.get_object().get(root))) return false;
        if (!topLevel(root)) return false;
        // The parser has no more tokens exactly when the document has ended.
        const char* at = nullptr;
        if (doc.current_location().get(at) == simdjson::SUCCESS) {
            return fail(at, "There is more text after the end of the document");
        }
        return true;
    }

    // The place and message of a fault the parser reported. The parser stops at
    // the token where it found the fault; a text that ends early, or goes on
    // after its end, is told as that.
    void failAtParser(error_code code) {
        const char* at = nullptr;
        if (document_ == nullptr || document_->current_location().get(at)) at = text_.data() + text_.size();
        std::size_t offset = offsetOf(at);
        std::string message = JsonFaultMessage(code);
        if (code == simdjson::TAPE_ERROR || code == simdjson::INCOMPLETE_ARRAY_OR_OBJECT) {
            const std::size_t start = text_.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
            const std::size_t end = EndOfTopLevel(text_.substr(std::min(start, text_.size())));
            const std::size_t last = text_.find_last_not_of(" \t\r\n");
            if (end == std::string_view::npos && (code == simdjson::INCOMPLETE_ARRAY_OR_OBJECT || offset >= last)) {
                offset = text_.size();
                message = "The document ends before its arrays and objects are closed";
            } else if (end != std::string_view::npos && start + end <= last) {
                const std::size_t after = text_.find_first_not_of(" \t\r\n", start + end);
                if (code == simdjson::INCOMPLETE_ARRAY_OR_OBJECT || offset >= after) {
                    offset = after;
                    message = "There is more text after the end of the document";
                }
            } else if (code == simdjson::TAPE_ERROR && offset < text_.size() &&
                       std::string_view(",:[]{}\"-0123456789tfn").find(text_[offset]) == std::string_view::npos) {
                // Not where a comma or colon is missing: a word JSON does not know.
                message = JsonFaultMessage(simdjson::INCORRECT_TYPE);
            }
        }
        setError(offset, std::move(message));
    }

private:
    // ------------------------------------------------------------ errors

    // Whether text lies in the document itself (not in a scratch string).
    bool inDocument(std::string_view text) const {
        return text.data() >= text_.data() && text.data() + text.size() <= text_.data() + text_.size();
    }
    std::size_t offsetOf(const char* at) const {
        if (at < text_.data() || at > text_.data() + text_.size()) return text_.size();
        return static_cast<std::size_t>(at - text_.data());
    }
    void setError(std::size_t offset, std::string message) {
        const Place place = PlaceOf(text_, offset);
        out_.error = Error{place.line, place.column, std::move(message)};
    }
    bool fail(const char* at, std::string message) {
        if (feature_ > 0) {
            if (!message.empty()) message[0] = AsciiLower(message[0]);
            message = "Feature " + std::to_string(feature_) + ": " + message;
        }
        setError(offsetOf(at), std::move(message));
        return false;
    }
    // Whether the parser reported a fault (then recorded as the error).
    bool failed(error_code code) {
        if (code == simdjson::SUCCESS) return false;
        failAtParser(code);
        return true;
    }

    // ------------------------------------------------------------ values

    // Where a value starts in the text.
    static const char* startOf(od::value& value) { return value.raw_json_token().data(); }

    // The type of a value, and its object or array entered with the depth checked.
    bool typeOf(od::value& value, od::json_type& type) { return !failed(value.type().get(type)); }
    bool enter(od::value& value, int depth, od::object& object) {
        if (depth > kMaxDepth) return tooDeep(startOf(value));
        return !failed(value.get_object().get(object));
    }
    bool enter(od::value& value, int depth, od::array& array) {
        if (depth > kMaxDepth) return tooDeep(startOf(value));
        return !failed(value.get_array().get(array));
    }
    bool tooDeep(const char* at) {
        return fail(at, "The arrays and objects nest more than " + std::to_string(kMaxDepth) + " levels deep");
    }

    // Whether a value is of the type wanted; otherwise the error "<what>
    // <its type>, not <the type wanted>" ("The features are an object, not an array").
    bool isA(od::value& value, od::json_type wanted, std::string_view what) {
        od::json_type type;
        if (!typeOf(value, type)) return false;
        if (type == wanted) return true;
        return fail(startOf(value), std::string(what) + " " + std::string(TypeName(type)) + ", not " +
                                        std::string(TypeName(wanted)));
    }

    // A key: the text of the string, unescaped into scratch when it has escapes.
    // A key longer than any the codec looks for is not unescaped (it matches none).
    bool keyOf(od::field& field, std::string_view& key) {
        const char* raw = field.key().raw();
        const char* end = text_.data() + text_.size();
        const char* p = QuoteOrBackslash(raw, end);
        if (p < end && *p == '"') {
            key = std::string_view(raw, static_cast<std::size_t>(p - raw));
            return true;
        }
        return escapedString(raw - 1, key, keyScratch_);
    }

    // The content of the string whose opening quote is at quote, unescaped into
    // scratch. Stage one of the parser has made sure the string is closed.
    bool escapedString(const char* quote, std::string_view& content, std::string& scratch) {
        const char* end = text_.data() + text_.size();
        const char* p = quote + 1;
        while (p < end && *p != '"') p += (*p == '\\') ? 2 : 1;
        const std::string_view raw(quote + 1, static_cast<std::size_t>(std::min(p, end) - (quote + 1)));
        scratch.clear();
        const Unescaped result = UnescapeJsonString(raw, &scratch);
        if (!result.valid) return fail(quote + 1 + result.faultAt, "A string holds an escape JSON does not allow");
        if (result.replaced) ++replacedSurrogates_;
        content = scratch;
        return true;
    }

    // The text of a string value (valid until the next string is read).
    bool stringOf(od::value& value, std::string_view& content) {
        const std::string_view token = value.raw_json_token();
        const std::size_t end =
            token.empty() ? 1 : static_cast<std::size_t>(QuoteOrBackslash(token.data() + 1, token.data() + token.size()) - token.data());
        if (end < token.size() && token[end] == '"') {
            content = token.substr(1, end - 1);
            return true;
        }
        return escapedString(token.data(), content, valueScratch_);
    }

    // The text of a number value, checked to be a JSON number.
    bool numberTextOf(od::value& value, std::string_view& text) {
        text = TrimRight(value.raw_json_token(), kWhiteSpace);
        if (!IsJsonNumber(text)) return fail(text.data(), "The number " + Quoted(text) + " is malformed");
        return true;
    }

    // Calls each(key, value) for the members of an object in order; false when
    // the parser finds a fault or each returns false.
    template <typename Each>
    bool members(od::object& object, Each&& each) {
        for (auto item : object) {
            od::field field;
            std::string_view key;
            if (failed(std::move(item).get(field)) || !keyOf(field, key) || !each(key, field.value())) return false;
        }
        return true;
    }

    // Enters an array at depth and calls each(element) for its elements in order.
    template <typename Each>
    bool elements(od::value& value, int depth, Each&& each) {
        od::array array;
        if (!enter(value, depth, array)) return false;
        for (auto item : array) {
            od::value element;
            if (failed(std::move(item).get(element)) || !each(element)) return false;
        }
        return true;
    }

    // Checks a value the codec does not use, whole: its arrays and objects
    // entered (so their depth is checked), keys and strings with escapes
    // decoded, numbers and the words true, false and null checked.
    bool check(od::value& value, int depth) {
        od::json_type type;
        if (!typeOf(value, type)) return false;
        switch (type) {
            case od::json_type::object: {
                od::object object;
                return enter(value, depth, object) &&
                       members(object, [&](std::string_view, od::value& member) { return check(member, depth + 1); });
            }
            case od::json_type::array:
                return elements(value, depth, [&](od::value& element) { return check(element, depth + 1); });
            case od::json_type::string: {
                std::string_view ignored;
                return stringOf(value, ignored);
            }
            case od::json_type::number: {
                std::string_view ignored;
                return numberTextOf(value, ignored);
            }
            case od::json_type::boolean: {
                bool ignored;
                return !failed(value.get_bool().get(ignored));
            }
            case od::json_type::null: {
                bool isNull = false;
                if (failed(value.is_null().get(isNull))) return false;
                return isNull || fail(startOf(value), "The JSON is malformed: a value that is no string, number, true, false or null");
            }
        }
        return true;
    }

    // The "type" member of an object, read before its other members: the object
    // is walked to it and then rewound. Values before it are passed over by the
    // parser and checked on the second walk; no string is unescaped twice.
    bool findType(od::object& object, std::string& type, bool& found) {
        found = false;
        for (auto item : object) {
            od::field field;
            std::string_view key;
            if (failed(std::move(item).get(field)) || !keyOf(field, key)) return false;
            if (key != "type") continue;
            od::json_type kind;
            if (!typeOf(field.value(), kind)) return false;
            if (kind != od::json_type::string) {
                return fail(startOf(field.value()), "The type is " + std::string(TypeName(kind)) + ", not a string");
            }
            std::string_view text;
            if (!stringOf(field.value(), text)) return false;
            type.assign(text);
            found = true;
            break;
        }
        bool ignored;
        return !failed(object.reset().get(ignored));
    }

    // ------------------------------------------------------------ GeoJSON objects

    bool topLevel(od::object& root) {
        std::string type;
        bool found = false;
        if (!findType(root, type, found)) return false;
        if (!found) return fail(rootStart(), "The top-level object has no type: it is no GeoJSON object");
        if (type == "FeatureCollection") return collection(root);
        if (type == "Feature") return featureMembers(root, 1);
        if (IsGeometryType(type)) {
            positions_.clear();
            if (!geometryMembers(root, type, 1, rootStart())) return false;
            return emit(FeatureTexts{});
        }
        return fail(rootStart(), "The top-level type " + Quoted(type) +
                                     " is not GeoJSON: a FeatureCollection, a Feature or a geometry is expected");
    }

    const char* rootStart() const {
        const std::size_t brace = text_.find('{');
        return text_.data() + (brace == std::string_view::npos ? 0 : brace);
    }

    bool collection(od::object& root) {
        bool hasFeatures = false;
        const bool read = members(root, [&](std::string_view key, od::value& value) {
            if (key == "features") {
                hasFeatures = true;
                return features(value);
            }
            return key == "crs" ? crs(value) : check(value, 2);
        });
        return read && (hasFeatures || fail(rootStart(), "The FeatureCollection has no features"));
    }

    bool features(od::value& value) {
        std::size_t number = 0;
        const bool read = isA(value, od::json_type::array, "The features are") &&
                          elements(value, 2, [&](od::value& element) {
                              feature_ = ++number;
                              return feature(element);
                          });
        feature_ = 0;
        return read;
    }

    bool feature(od::value& value) {
        od::object object;
        return isA(value, od::json_type::object, "The feature is") && enter(value, 3, object) &&
               featureMembers(object, 3);
    }

    // The members of a Feature object at depth: its geometry's positions and its
    // properties' texts, in whatever order they come.
    bool featureMembers(od::object& object, int depth) {
        positions_.clear();
        FeatureTexts texts;
        bool hasGeometry = false;
        const char* typeAt = nullptr;
        std::string type;
        const bool read = members(object, [&](std::string_view key, od::value& value) {
            if (key == "geometry") {
                hasGeometry = true;
                return geometry(value, depth + 1);
            }
            if (key == "properties") return properties(value, depth + 1, texts);
            if (key != "type") return check(value, depth + 1);
            typeAt = startOf(value);
            std::string_view text;
            if (!isA(value, od::json_type::string, "The type is") || !stringOf(value, text)) return false;
            type.assign(text);
            return true;
        });
        if (!read) return false;
        if (typeAt != nullptr && type != "Feature") {
            return fail(typeAt, "A member of the features is a " + Quoted(type) + ", not a \"Feature\"");
        }
        // A feature must have a geometry member; one without is taken as a null one.
        if (!hasGeometry) ++emptyGeometries_;
        return emit(texts);
    }

    // The points of one geometry (null counts as without a position).
    bool geometry(od::value& value, int depth) {
        od::json_type type;
        if (!typeOf(value, type)) return false;
        if (type == od::json_type::null) {
            bool isNull = false;
            if (failed(value.is_null().get(isNull))) return false;
            ++emptyGeometries_;
            return true;
        }
        if (!isA(value, od::json_type::object, "The geometry is")) return false;
        const char* at = startOf(value);
        od::object object;
        if (!enter(value, depth, object)) return false;
        std::string kind;
        bool found = false;
        if (!findType(object, kind, found)) return false;
        if (!found) return fail(at, "The geometry has no type");
        return geometryMembers(object, kind, depth, at);
    }

    // The members of a geometry object that starts at objectStart.
    bool geometryMembers(od::object& object, const std::string& kind, int depth, const char* objectStart) {
        const bool pointKind = IsPointKind(kind);
        const bool collection = kind == "GeometryCollection";
        bool hasCoordinates = false;
        const std::size_t pointsBefore = positions_.size();
        const std::size_t othersBefore = out_.otherGeometries, emptyBefore = emptyGeometries_;
        const bool read = members(object, [&](std::string_view key, od::value& value) {
            if (pointKind && key == "coordinates") {
                hasCoordinates = true;
                return kind == "Point" ? point(value, depth + 1) : multiPoint(value, depth + 1);
            }
            if (collection && key == "geometries") {
                hasCoordinates = true;
                return geometries(value, depth + 1);
            }
            return check(value, depth + 1);
        });
        if (!read) return false;
        if (pointKind || collection) {
            if (!hasCoordinates) {
                return fail(objectStart, "The " + kind + " has no " + (collection ? "geometries" : "coordinates"));
            }
            // Empty coordinates, or a collection of nothing, are taken as a null geometry.
            if (positions_.size() == pointsBefore && out_.otherGeometries == othersBefore &&
                emptyGeometries_ == emptyBefore) {
                ++emptyGeometries_;
            }
            return true;
        }
        countOther(kind);
        return true;
    }

    bool geometries(od::value& value, int depth) {
        return isA(value, od::json_type::array, "The geometries are") &&
               elements(value, depth, [&](od::value& element) { return geometry(element, depth + 1); });
    }

    bool point(od::value& value, int depth) {
        return isA(value, od::json_type::array, "The coordinates are") && position(value, depth, true);
    }

    bool multiPoint(od::value& value, int depth) {
        return isA(value, od::json_type::array, "The coordinates are") &&
               elements(value, depth, [&](od::value& element) {
                   return isA(element, od::json_type::array, "A position is") && position(element, depth + 1, false);
               });
    }

    // One position: longitude, latitude, an optional elevation, and further
    // numbers that are checked and ignored. An empty array is allowed where a
    // whole Point's coordinates are empty.
    bool position(od::value& value, int depth, bool mayBeEmpty) {
        const char* at = startOf(value);
        double numbers[3] = {0, 0, 0};
        std::size_t count = 0;
        const bool read = elements(value, depth, [&](od::value& element) {
            if (!isA(element, od::json_type::number, "A coordinate is")) return false;
            double number = 0;
            if (!PlainDecimalValue(TrimRight(element.raw_json_token(), kWhiteSpace), number)) {
                std::string_view text;
                if (!numberTextOf(element, text)) return false;
                const std::optional<double> value = NumberValue(text);
                if (!value) return fail(text.data(), "The coordinate " + Quoted(text) + " is out of range");
                number = *value;
            }
            if (count < 3) numbers[count] = number;
            ++count;
            return true;
        });
        if (!read) return false;
        if (count == 0 && mayBeEmpty) return true;
        if (count < 2) return fail(at, "A position needs two numbers, longitude and latitude");
        if (numbers[0] < -180 || numbers[0] > 180) {
            return fail(at, "The longitude " + Shown(numbers[0]) + " is out of range: it must be -180 to 180");
        }
        if (numbers[1] < -90 || numbers[1] > 90) {
            return fail(at, "The latitude " + Shown(numbers[1]) + " is out of range: it must be -90 to 90");
        }
        Position position{static_cast<float>(numbers[0]), static_cast<float>(numbers[1]), std::nullopt};
        if (count >= 3) {
            if (!FitsFloat(numbers[2])) return fail(at, "The elevation " + Shown(numbers[2]) + " is out of range");
            position.elevation = static_cast<float>(numbers[2]);
        }
        positions_.push_back(position);
        return true;
    }

    static std::string Shown(double value) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }

    // ------------------------------------------------------------ properties

    bool properties(od::value& value, int depth, FeatureTexts& texts) {
        od::json_type type;
        if (!typeOf(value, type)) return false;
        if (type == od::json_type::null) return check(value, depth);
        return isA(value, od::json_type::object, "The properties are") &&
               propertyMembers(value, depth, Scope::Properties, texts);
    }

    bool propertyMembers(od::value& value, int depth, Scope scope, FeatureTexts& texts) {
        od::object object;
        return enter(value, depth, object) && members(object, [&](std::string_view key, od::value& member) {
                   return property(scope, key, member, depth + 1, texts);
               });
    }

    bool property(Scope scope, std::string_view key, od::value& value, int depth, FeatureTexts& texts) {
        if (scope == Scope::Properties) {
            if (key == "google_maps_url" || key == "Google Maps URL") texts.savedPlace = true;
            if (key == "ele") return elevation(value, depth, texts);
            const Scope inner = key == "location" ? Scope::LowerLocation
                                : key == "Location" ? Scope::UpperLocation
                                                    : Scope::Properties;
            if (inner != Scope::Properties) {
                od::json_type type;
                if (!typeOf(value, type)) return false;
                if (type == od::json_type::object) return propertyMembers(value, depth, inner, texts);
                return check(value, depth);
            }
        }
        const PropertyRule* rule = FindRule(scope, key);
        if (rule == nullptr || !(texts.*rule->slot).wants(rule->rank)) return check(value, depth);
        od::json_type type;
        if (!typeOf(value, type)) return false;
        std::string_view text;
        if (type == od::json_type::string) {
            if (!stringOf(value, text)) return false;
        } else if (type == od::json_type::number) {
            if (!numberTextOf(value, text)) return false;
        } else {
            return check(value, depth);
        }
        if (!text.empty()) (texts.*rule->slot).set(rule->rank, text, inDocument(text));
        return true;
    }

    // The ele property: a number, or a string holding one. Anything else is
    // left out and said once for the document.
    bool elevation(od::value& value, int depth, FeatureTexts& texts) {
        od::json_type type;
        if (!typeOf(value, type)) return false;
        std::string_view text;
        const char* at = startOf(value);
        if (type == od::json_type::null) return check(value, depth);
        if (type == od::json_type::number) {
            if (!numberTextOf(value, text)) return false;
        } else if (type == od::json_type::string) {
            if (!stringOf(value, text)) return false;
            text = Trim(text, kWhiteSpace);
            if (text.empty()) return true;  // an empty ele is no elevation
            if (text.front() == '+') text.remove_prefix(1);
        } else if (!check(value, depth)) {
            return false;
        }
        double number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (!text.empty() && error == std::errc{} && end == text.data() + text.size() && FitsFloat(number)) {
            texts.elevation = static_cast<float>(number);
            return true;
        }
        if (unusableElevations_++ == 0) firstUnusableElevation_ = PlaceOf(text_, offsetOf(at));
        return true;
    }

    // ------------------------------------------------------------ crs

    // A coordinate reference system named by the old form {"type": "name",
    // "properties": {"name": "..."}}; only WGS84 longitude, latitude is read.
    bool crs(od::value& value) {
        od::json_type type;
        if (!typeOf(value, type)) return false;
        if (type != od::json_type::object) return check(value, 2);
        const char* at = startOf(value);
        od::object object;
        if (!enter(value, 2, object)) return false;
        std::string name;
        const auto nameOf = [&](std::string_view key, od::value& member) {
            od::json_type kind;
            if (!typeOf(member, kind)) return false;
            if (key != "name" || kind != od::json_type::string) return check(member, 4);
            std::string_view text;
            if (!stringOf(member, text)) return false;
            name.assign(text);
            return true;
        };
        const bool read = members(object, [&](std::string_view key, od::value& member) {
            od::json_type kind;
            if (!typeOf(member, kind)) return false;
            if (key != "properties" || kind != od::json_type::object) return check(member, 3);
            od::object properties;
            return enter(member, 3, properties) && members(properties, nameOf);
        });
        if (!read) return false;
        if (name.empty() || IsWgs84Name(name)) return true;
        return fail(at, "The coordinates are in " + Quoted(name) +
                            ": only WGS84 longitude and latitude (CRS84, EPSG:4326) are read");
    }

    // ------------------------------------------------------------ results

    void countOther(const std::string& kind) {
        ++out_.otherGeometries;
        for (auto& [name, count] : otherKinds_) {
            if (name == kind) {
                ++count;
                return;
            }
        }
        otherKinds_.emplace_back(kind, 1);
    }

    // One point per position gathered for a feature, each with its texts.
    bool emit(const FeatureTexts& texts) {
        if (texts.savedPlace && positions_.size() == 1 && positions_[0].longitude == 0 &&
            positions_[0].latitude == 0) {
            ++savedPlacesWithoutPosition_;
            positions_.clear();
            return true;
        }
        point_.name.assign(texts.name.value);
        point_.comment.assign(texts.comment.value);
        point_.category.assign(texts.category.value);
        point_.symbol.assign(texts.symbol.value);
        for (const Position& position : positions_) {
            point_.longitude = position.longitude;
            point_.latitude = position.latitude;
            point_.elevation = position.elevation ? position.elevation : texts.elevation;
            if (!take_(point_)) {
                out_.stopped = true;
                return false;
            }
        }
        positions_.clear();
        return true;
    }

public:
    // The sentences of what was left out or replaced.
    void sayChanges() {
        out_.withoutPosition = emptyGeometries_ + savedPlacesWithoutPosition_;
        if (!otherKinds_.empty()) {
            std::string kinds;
            for (const auto& [name, count] : otherKinds_) {
                if (!kinds.empty()) kinds += ", ";
                kinds += std::to_string(count) + " " + name;
            }
            out_.changes.push_back(Counted(out_.otherGeometries, "geometry that is not a point was",
                                           "geometries that are not points were") +
                                   " left out (" + kinds + ")");
        }
        if (emptyGeometries_ > 0) {
            out_.changes.push_back(Counted(emptyGeometries_, "feature or geometry without a position was",
                                           "features or geometries without a position were") +
                                   " left out (a null geometry or empty coordinates)");
        }
        if (savedPlacesWithoutPosition_ > 0) {
            out_.changes.push_back(Counted(savedPlacesWithoutPosition_, "saved place was", "saved places were") +
                                   " left out: the export gives no position for them (0, 0)");
        }
        if (unusableElevations_ > 0) {
            out_.changes.push_back(Counted(unusableElevations_, "ele property is", "ele properties are") +
                                   " not a number and left out (the first at line " +
                                   std::to_string(firstUnusableElevation_.line) + ")");
        }
        if (replacedSurrogates_ > 0) {
            out_.changes.push_back(Counted(replacedSurrogates_, "string holds", "strings hold") +
                                   " an unpaired surrogate escape, replaced by U+FFFD");
        }
    }

private:
    static std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
        return std::to_string(count) + " " + std::string(count == 1 ? one : many);
    }

    std::string_view text_;
    const std::function<bool(const Point&)>& take_;
    Point point_;  // the point handed to take_, its strings' memory kept
    Decoded& out_;
    od::document* document_ = nullptr;
    std::size_t feature_ = 0;  // the number of the feature being read, from 1
    std::vector<Position> positions_;
    std::string keyScratch_, valueScratch_;
    std::vector<std::pair<std::string, std::size_t>> otherKinds_;
    std::size_t emptyGeometries_ = 0;
    std::size_t savedPlacesWithoutPosition_ = 0;
    std::size_t unusableElevations_ = 0;
    Place firstUnusableElevation_;
    std::size_t replacedSurrogates_ = 0;
};

// ---------------------------------------------------------------- the parser's index

// The first stage of the parser writes one 32-bit index per structural
// character (a brace, bracket, colon, comma, string or number) into an array it
// allocates for the whole text: a file of points holds about one every three
// bytes, so 14 MB of GeoJSON writes 16 MB of index. Touched a 4 KiB page at a
// time, that is four thousand page faults, which on virtual machines cost more
// than the parse itself. The array is given the same hint as the text's buffer:
// huge pages where the system offers them.
//
// The parser keeps its implementation (and so the array) private. An explicit
// instantiation of a template may name a private member, so a pointer to it is
// taken that way; nothing else of the parser is touched, and with a library
// whose parser has no such member this file no longer compiles.
using ParserImplementationMember = std::unique_ptr<simdjson::internal::dom_parser_implementation> od::parser::*;
ParserImplementationMember ParserImplementation();
template <ParserImplementationMember member>
struct ParserImplementationAccess {
    friend ParserImplementationMember ParserImplementation() { return member; }
};
template struct ParserImplementationAccess<&od::parser::implementation>;

// Allocates the parser for length bytes of text as iterate() would (which then
// uses what is there), its index hinted into huge pages. A text too small to
// fill a huge page, or an allocation that fails, is left to iterate(), which
// tries again and reports the failure.
void PrepareParser(od::parser& parser, std::size_t length) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (length * sizeof(std::uint32_t) < 2 * kHugePage) return;
    if (parser.allocate(length, parser.max_depth()) != simdjson::SUCCESS) return;
    const auto& implementation = parser.*ParserImplementation();
    if (!implementation || !implementation->structural_indexes) return;
    // The array holds at least one index per byte of text; only whole pages
    // inside it are hinted.
    const auto begin = reinterpret_cast<std::uintptr_t>(implementation->structural_indexes.get());
    const auto end = begin + length * sizeof(std::uint32_t);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::uintptr_t page = pageSize > 0 ? static_cast<std::uintptr_t>(pageSize) : 4096;
    const std::uintptr_t first = (begin + page - 1) / page * page, last = end / page * page;
    if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint only
}

}  // namespace

std::string Describe(const Error& error) {
    if (error.line == 0) return error.message;
    return "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " + error.message;
}

Decoded DecodeEach(const char* text, std::size_t size, std::size_t readable,
                   const std::function<bool(const Point&)>& take) {
    Decoded out;
    if (size > kMaxTextBytes) {
        out.error = Error{0, 0, "The document is " + std::to_string(size) + " bytes; at most " +
                                    std::to_string(kMaxTextBytes >> 20) + " MiB of GeoJSON is read"};
        return out;
    }
    if (readable < size + kPadding) {
        out.error = Error{0, 0, "The text has no room for the parser after it"};
        return out;
    }
    const std::string_view whole(text, size);
    // A byte order mark is passed over; places still count from the file's start.
    const std::size_t start = whole.substr(0, 3) == kByteOrderMark ? 3 : 0;

    Decoder decoder(whole, take, out);
    od::parser parser(kMaxTextBytes);
    od::document doc;
    PrepareParser(parser, size - start);
    const error_code code =
        parser.iterate(simdjson::padded_string_view(text + start, size - start, readable - start)).get(doc);
    if (code != simdjson::SUCCESS) {
        const std::size_t offset = start + LocateTextFault(whole.substr(start), code);
        const Place place = PlaceOf(whole, offset);
        out.error = Error{place.line, place.column, JsonFaultMessage(code)};
        return out;
    }
    decoder.document(doc);
    decoder.sayChanges();
    return out;
}

Decoded DecodeEach(std::string text, const std::function<bool(const Point&)>& take) {
    const std::size_t size = text.size();
    if (size > kMaxTextBytes) return DecodeEach(text.data(), size, size, take);
    text.resize(size + kPadding, '\0');
    return DecodeEach(text.data(), size, text.size(), take);
}

Decoded Decode(std::string text) {
    std::vector<Point> points;
    Decoded out = DecodeEach(std::move(text), [&points](const Point& point) {
        points.push_back(point);
        return true;
    });
    out.points = std::move(points);
    return out;
}

// ---------------------------------------------------------------- encoding

namespace {

// Appends text as a JSON string: quotes, backslashes and control characters
// escaped, bytes that are not UTF-8 replaced by U+FFFD (counted).
void AppendJsonString(std::string& out, std::string_view text, std::size_t& replaced) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = Utf8SequenceLength(text.substr(i));
            if (length == 0) {
                out.append(kReplacementCharacter);
                ++replaced;
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

// The shortest text that reads back to the same float: fixed or scientific,
// whichever is shorter, so that a large value is never a long run of digits
// that readers take for an integer and overflow (1e+30, not 31 digits).
void AppendNumber(std::string& out, float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

Encoded Encode(std::span<const Point> points) {
    Encoded encoded;
    std::string& out = encoded.text;
    out.reserve(64 + points.size() * 160);
    out += "{\"type\":\"FeatureCollection\",\"features\":[";
    std::size_t replaced = 0, textsReplaced = 0, elevationsLeftOut = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& point = points[i];
        if (!std::isfinite(point.longitude) || !std::isfinite(point.latitude) || std::fabs(point.longitude) > 180 ||
            std::fabs(point.latitude) > 90) {
            encoded.text.clear();
            encoded.changes.clear();
            encoded.error = "Point " + std::to_string(i + 1) +
                            " has no valid position: longitude must be -180 to 180 and latitude -90 to 90";
            return encoded;
        }
        out += i == 0 ? "\n" : ",\n";
        out += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
        AppendNumber(out, point.longitude);
        out += ',';
        AppendNumber(out, point.latitude);
        if (point.elevation && std::isfinite(*point.elevation)) {
            out += ',';
            AppendNumber(out, *point.elevation);
        } else if (point.elevation) {
            ++elevationsLeftOut;
        }
        out += "]},\"properties\":{";
        bool first = true;
        const std::size_t before = replaced;
        for (const auto& [key, text] : {std::pair<std::string_view, const std::string&>{"name", point.name},
                                        {"description", point.comment},
                                        {"category", point.category},
                                        {"symbol", point.symbol}}) {
            if (text.empty()) continue;
            if (!first) out += ',';
            first = false;
            out += '"';
            out += key;
            out += "\":";
            AppendJsonString(out, text, replaced);
        }
        if (replaced != before) ++textsReplaced;
        out += "}}";
    }
    out += "\n]}\n";
    if (textsReplaced > 0) {
        encoded.changes.push_back(std::to_string(textsReplaced) + (textsReplaced == 1 ? " point has" : " points have") +
                                  " text that is not UTF-8: " + std::to_string(replaced) +
                                  " bytes were written as U+FFFD");
    }
    if (elevationsLeftOut > 0) {
        encoded.changes.push_back(std::to_string(elevationsLeftOut) +
                                  (elevationsLeftOut == 1 ? " elevation is" : " elevations are") +
                                  " not a finite number and left out");
    }
    return encoded;
}

}  // namespace wms::geojson
