#include "formats/csv_columns.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/file_io.hpp"
#include "core/message_log.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "formats/data_error_report.hpp"
#include "formats/utf8_input.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
constexpr std::size_t kFieldLimit = 1024;  // bytes kept of one value: more than any field holds
constexpr std::size_t kShownRecordLength = 256;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kNoColumn = std::numeric_limits<std::size_t>::max();

constexpr std::string_view kColumnsHint =
    "Longitude: longitude, lon, lng, long or x. Latitude: latitude, lat or y.";

enum Role : std::size_t { kLongitude, kLatitude, kName, kComment, kCategory, kSymbol, kRoleCount };

// The header names of each role, lower case without blanks.
const std::array<std::vector<std::string_view>, kRoleCount> kRoleNames = {{
    {"longitude", "lon", "lng", "long", "x"},
    {"latitude", "lat", "y"},
    {"name", "title"},
    {"comment", "description", "desc", "information"},
    {"category", "type", "group", "folder"},
    {"symbol", "sym", "icon"},
}};

// ---------------------------------------------------------------- encoding

// Tells, one byte at a time, whether a file is UTF-8 throughout, so that the
// file is read once (a pipe cannot be read twice): the encoding of its texts is
// settled when the reading ends.
class Utf8Check {
public:
    // Takes the next byte, read on the given line (counted from 1).
    void take(unsigned char byte, std::uint64_t line) {
        if (needed_ > 0) {
            if (byte >= low_ && byte <= high_) {
                low_ = 0x80;
                high_ = 0xBF;
                if (--needed_ == 0) sawCharacter_ = true;
                return;
            }
            bad(sequenceLine_);  // a character cut short; this byte begins afresh
            needed_ = 0;
        }
        if (byte < 0x80) return;
        sequenceLine_ = line;
        low_ = 0x80;
        high_ = 0xBF;
        // The second byte's range rules out overlong forms, surrogates and
        // values above U+10FFFF.
        if (byte >= 0xC2 && byte <= 0xDF) {
            needed_ = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            needed_ = 2;
            if (byte == 0xE0) low_ = 0xA0;
            if (byte == 0xED) high_ = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            needed_ = 3;
            if (byte == 0xF0) low_ = 0x90;
            if (byte == 0xF4) high_ = 0x8F;
        } else {
            bad(line);
        }
    }
    // At the end of the file: a character it cuts short is no UTF-8.
    void finish() {
        if (needed_ > 0) bad(sequenceLine_);
        needed_ = 0;
    }

    // Whether no character is open: the next byte begins one.
    bool between() const { return needed_ == 0; }
    bool utf8() const { return firstBadLine_ == 0; }
    // Whether the file holds a character of more than one byte in UTF-8.
    bool sawCharacter() const { return sawCharacter_; }
    // The line of the first byte that is not UTF-8 (0 when there is none).
    std::uint64_t firstBadLine() const { return firstBadLine_; }

private:
    void bad(std::uint64_t line) {
        if (firstBadLine_ == 0) firstBadLine_ = line;
    }

    int needed_ = 0;  // continuation bytes still to come
    unsigned char low_ = 0x80, high_ = 0xBF;
    std::uint64_t sequenceLine_ = 0;
    std::uint64_t firstBadLine_ = 0;
    bool sawCharacter_ = false;
};

// The text without a last character that a cut at a byte count split.
std::string_view WithoutSplitCharacter(std::string_view text) {
    std::size_t start = text.size();
    while (start > 0 && text.size() - start < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0u) == 0x80u) {
        --start;
    }
    if (start == 0) return text;
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length > text.size() - start + 1 ? text.substr(0, start - 1) : text;
}

// The separator the header line uses most: comma, semicolon or tab.
char DetectSeparator(std::string_view start) {
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : start) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    if (semicolons > commas && semicolons >= tabs) return ';';
    if (tabs > commas && tabs > semicolons) return '\t';
    return ',';
}

// ---------------------------------------------------------------- reading

// Reads the file in one pass, a byte at a time: line ends (LF, CR LF or a CR
// alone) are counted and become one '\n'; values are split by RFC 4180 quoting,
// and only the values of the columns the header names are kept, so neither the
// number of columns nor the length of a value decides what memory is taken.
class CsvReader {
public:
    CsvReader(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter)
        : in_(in), table_(table), settings_(settings), reporter_(reporter) {}

    void run() {
        if (!in_.open()) return;
        firstEntry_ = table_.PoiCount() + 1;
        if (readAll()) endFile();
        settleEncoding();
        if (headerless_) CategoriseByFileName(table_, firstEntry_ - 1, in_.path(), settings_.TextCodePage);
    }

private:
    enum class State { FieldStart, Unquoted, Quoted, AfterQuote };

    // Returns false when reading stopped before the end of the file.
    bool readAll() {
        std::vector<char> piece(kPieceSize);
        bool first = true;
        bool afterCarriageReturn = false;
        for (;;) {
            const std::size_t got = in_.readText(piece.data(), piece.size());
            if (in_.failed()) return false;
            if (got == 0) return true;
            std::string_view bytes(piece.data(), got);
            if (first) {
                if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
                separator_ = DetectSeparator(bytes);
                markOrdinary();
                first = false;
            }
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // Inside a value, a run of ordinary characters goes in whole.
                if (const std::size_t run = ordinaryRun(bytes.substr(i)); run > 0) {
                    takeRun(bytes.substr(i, run));
                    afterCarriageReturn = false;
                    i += run - 1;
                    continue;
                }
                const char byte = bytes[i];
                // The LF of a CR LF: its line end is taken already.
                if (afterCarriageReturn && byte == '\n') {
                    afterCarriageReturn = false;
                    continue;
                }
                afterCarriageReturn = byte == '\r';
                const char c = byte == '\r' ? '\n' : byte;
                utf8_.take(static_cast<unsigned char>(c), line_);
                if (!take(c)) return false;
                if (c == '\n') ++line_;
            }
        }
    }

    // The last record may have no line end; then the file's changes are said.
    void endFile() {
        utf8_.finish();
        if (state_ == State::Quoted) {
            in_.setNumber(recordLine_);
            DataErrorReport(reporter_, DataErrorMode::Format, "Quoted value not closed at the end of the file", "\"text\"",
                            shown_);
            return;
        }
        if (started_ && !endValue(true)) return;
        settleLabels();
        if (header_) logWhatWasChanged();
    }

    // The length of the run of characters at the start of bytes that take()
    // would each only add to the value being read and to the record as shown:
    // ASCII bytes other than the separator, quotes, tabs and line ends, inside a
    // value (not at its start, where blanks are skipped), while no UTF-8
    // character is open. 0 when the next byte needs take().
    std::size_t ordinaryRun(std::string_view bytes) const {
        if (!started_ || (state_ != State::Unquoted && state_ != State::Quoted) || !utf8_.between()) return 0;
        std::size_t n = 0;
        while (n < bytes.size() && ordinary_[static_cast<unsigned char>(bytes[n])]) ++n;
        return n;
    }

    // Which bytes ordinaryRun() passes over, once the separator is known.
    void markOrdinary() {
        ordinary_.fill(false);
        for (unsigned c = 0; c < 0x80; ++c) ordinary_[c] = true;
        for (const char special : {'"', '\n', '\r', '\t', separator_}) ordinary_[static_cast<unsigned char>(special)] = false;
    }

    // Takes a run of ordinary characters (see ordinaryRun) as take() would one by one.
    void takeRun(std::string_view run) {
        if (shown_.size() < kShownRecordLength) shown_.append(run.substr(0, kShownRecordLength - shown_.size()));
        if (value_.size() <= kFieldLimit) value_.append(run.substr(0, kFieldLimit + 1 - value_.size()));
    }

    // Takes the next character; false when reading must stop.
    bool take(char c) {
        if (!started_) startRecord();
        if (c != '\n' && shown_.size() < kShownRecordLength) shown_ += c;
        switch (state_) {
            case State::FieldStart:
                if (c == ' ') return true;
                value_.clear();
                if (c == '"') {
                    state_ = State::Quoted;
                    return true;
                }
                state_ = State::Unquoted;
                [[fallthrough]];
            case State::Unquoted:
                if (c == separator_ || c == '\n') return endValue(c == '\n');
                add(c);
                return true;
            case State::Quoted:
                if (c == '"') {
                    state_ = State::AfterQuote;
                    blanks_ = 0;
                } else {
                    if (c == '\n' && shown_.size() < kShownRecordLength) shown_ += ' ';
                    add(c);
                }
                return true;
            case State::AfterQuote:
                if (c == '"' && blanks_ == 0) {
                    add('"');  // a doubled quote
                    state_ = State::Quoted;
                } else if (c == ' ') {
                    ++blanks_;
                } else if (c == separator_ || c == '\n') {
                    return endValue(c == '\n');
                } else {
                    // A quote that ends nothing: it belongs to the value.
                    add('"');
                    for (; blanks_ > 0; --blanks_) add(' ');
                    add(c);
                    state_ = State::Quoted;
                }
                return true;
        }
        return true;
    }

    void startRecord() {
        started_ = true;
        recordLine_ = line_;
        count_ = 0;
        filled_ = 0;
        shown_.clear();
        for (std::string& value : values_) value.clear();
        present_.fill(false);
        cut_.fill(false);
    }

    void add(char c) {
        if (value_.size() > kFieldLimit) return;  // longer than any field: the entry shows it was cut
        // A line break inside a quoted value becomes a blank: names are one line.
        value_ += (c == '\n' || c == '\t') ? ' ' : c;
    }

    // Ends the value being read, and the record with it when endsRecord;
    // false when reading must stop.
    bool endValue(bool endsRecord) {
        if (state_ == State::Unquoted) {
            while (!value_.empty() && value_.back() == ' ') value_.pop_back();
        }
        if (state_ == State::FieldStart) value_.clear();
        keepValue(count_);
        ++count_;
        if (!value_.empty()) filled_ = count_;
        state_ = State::FieldStart;
        if (!endsRecord) return true;
        started_ = false;
        in_.setNumber(recordLine_);
        if (filled_ == 0) return true;  // a blank line, or a record of empty values
        return header_ ? readEntry() : readHeader();
    }

    // Before the header is read, every value names a column; after it, the
    // values of the columns with a role are kept.
    void keepValue(std::size_t column) {
        if (!header_) {
            // Kept too in case the first record is a POI-Loader line, not a header.
            if (column < kComment + 1) {
                values_[column] = value_;
                present_[column] = true;
                cut_[column] = value_.size() > kFieldLimit;
            }
            const std::string key = FoldedKey(value_, " \t");
            for (std::size_t role = 0; role < kRoleCount; ++role) {
                if (columns_[role] != kNoColumn) continue;
                for (std::string_view name : kRoleNames[role]) {
                    if (key == name) columns_[role] = column;
                }
            }
            return;
        }
        for (std::size_t role = 0; role < kRoleCount; ++role) {
            if (columns_[role] != column) continue;
            values_[role] = value_;
            present_[role] = true;
            cut_[role] = value_.size() > kFieldLimit;
        }
    }

    // Whether the first record is a line of POI-Loader's headerless form: it
    // starts with two numbers. A number out of the range of a longitude or a
    // latitude still makes it one (no header names its columns with numbers), so
    // that the entry is refused with its range instead of taken for a header.
    // A coordinate's text with a decimal comma, as spreadsheets write in
    // semicolon files, makes a number too.
    static std::string WithDecimalPoint(std::string text) {
        if (text.find('.') == std::string::npos && text.find(',') == text.rfind(',')) {
            if (const auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';
        }
        return text;
    }

    bool headerless() const {
        const auto number = [&](Role role, Axis axis) {
            bool outOfRange = false;
            return present_[role] && !cut_[role] &&
                   (ReadDegrees(WithDecimalPoint(values_[role]), axis, outOfRange).has_value() || outOfRange);
        };
        return number(kLongitude, Axis::Longitude) && number(kLatitude, Axis::Latitude);
    }

    bool readHeader() {
        if (headerless()) {
            // Longitude, latitude, name, comment: the first record is an entry.
            header_ = true;
            headerless_ = true;
            headerColumns_ = kComment + 1;
            columns_ = {kLongitude, kLatitude, kName, kComment, kNoColumn, kNoColumn};
            return readEntry();
        }
        if (columns_[kLongitude] == kNoColumn || columns_[kLatitude] == kNoColumn) {
            DataErrorReport(reporter_, DataErrorMode::Format, "No longitude or latitude column in the header", kColumnsHint,
                            shown_);
            return false;
        }
        header_ = true;
        headerColumns_ = count_;
        return true;
    }

    bool readCoordinate(Role role, double& value) {
        const Axis axis = role == kLongitude ? Axis::Longitude : Axis::Latitude;
        std::string text = WithDecimalPoint(values_[role]);
        if (cut_[role]) text = "?";  // no number is that long
        const auto failure = [this](DataErrorMode mode, std::string_view message, std::string_view hint) {
            DataErrorReport(reporter_, mode, message, hint, shown_);
        };
        return ReadDegrees(text, axis, value, failure, [axis] {
            return DataErrorText{DataErrorMode::Reading,
                                 axis == Axis::Longitude ? "Cannot read the longitude" : "Cannot read the latitude",
                                 "decimal degrees, e.g. 51.5 or 51,5"};
        });
    }

    bool readEntry() {
        if (filled_ > headerColumns_ && headerless_) {
            DataErrorReport(reporter_, DataErrorMode::Format,
                            "Record with " + std::to_string(count_) + " values in a file without a header",
                            "longitude,latitude,\"name\",\"comment\"", shown_);
            return false;
        }
        if (filled_ > headerColumns_) {
            // A value holding the separator unquoted: every value after it has moved.
            DataErrorReport(reporter_, DataErrorMode::Format,
                            "Record with " + std::to_string(count_) + " values under a header of " +
                                std::to_string(headerColumns_) + " columns",
                            "one value under each header name, in double quotes when it holds the separator", shown_);
            return false;
        }
        const auto blank = [this](Role role) { return !present_[role] || IsBlank(values_[role], kWhiteSpace); };
        if (blank(kLongitude) && blank(kLatitude)) {
            losses_.add(InputLoss::RecordsWithoutPosition);  // a name without a place: nothing to put on a map
            return true;
        }
        // A POI-Loader line holds a name: a line of coordinates alone is one cut short.
        if (headerless_ && !present_[kName]) {
            DataErrorReport(reporter_, DataErrorMode::Format,
                            "Record with " + std::to_string(count_) + " values in a file without a header",
                            "longitude,latitude,\"name\",\"comment\"", shown_);
            return false;
        }
        if (!present_[kLongitude] || !present_[kLatitude]) {
            DataErrorReport(reporter_, DataErrorMode::Format, "Record without a value in every header column",
                            "one value under each header name", shown_);
            return false;
        }
        PoiEntry poi;
        if (!readCoordinate(kLongitude, poi.longitude)) return false;
        if (!readCoordinate(kLatitude, poi.latitude)) return false;
        // The bytes as read: whether they are UTF-8 is known at the end of the file.
        poi.name = values_[kName];
        poi.comment = values_[kComment];
        if (values_[kName].size() > decltype(poi.name)::kLength ||
            values_[kComment].size() > decltype(poi.comment)::kLength) {
            losses_.add(InputLoss::TextsCut);
        }
        // As read, too: settleEncoding() converts and cuts them once the encoding is known.
        poi.category = table_.share(Trim(values_[kCategory], kWhiteSpace));
        poi.symbolName = table_.share(Trim(values_[kSymbol], kWhiteSpace));
        PoiEntry* entry = AddEntry(table_, reporter_);
        if (entry == nullptr) return false;
        *entry = poi;
        return true;
    }

    // A file that is UTF-8 throughout holds UTF-8 texts; any other is in the
    // code page, and its bytes pass unchanged to the 8-bit formats.
    void settleEncoding() {
        settleLabels();
        if (!utf8_.utf8()) return;
        for (int i = firstEntry_; i <= table_.PoiCount(); ++i) {
            PoiEntry& entry = table_.Poi(i);
            entry.textIsUtf8 = true;
            // A text cut at its field's last byte may have split a character.
            entry.name = WithoutSplitCharacter(entry.name.trimmed());
            entry.comment = WithoutSplitCharacter(entry.comment.trimmed());
        }
    }

    // Categories and symbol names are held in UTF-8 whatever the file's
    // encoding: those of a file in the code page are converted, and all are cut
    // to their length. Each distinct text is settled once.
    void settleLabels() {
        if (labelsSettled_ || (columns_[kCategory] == kNoColumn && columns_[kSymbol] == kNoColumn)) return;
        labelsSettled_ = true;
        std::unordered_map<std::uint32_t, std::pair<SharedText, bool>> settled;
        const auto settle = [&](SharedText& field) {
            if (field.isUnset()) return false;
            auto [found, added] = settled.try_emplace(field.id);
            if (added) {
                std::string_view text = table_.text(field);
                std::string converted;
                if (!utf8_.utf8()) {
                    converted = CodePageToUtf8(text, settings_.TextCodePage).text;
                    text = converted;
                }
                SharedText kept;
                found->second.second = SetSharedText(table_, kept, text);
                found->second.first = kept;
            }
            field = found->second.first;
            return found->second.second;
        };
        for (int i = firstEntry_; i <= table_.PoiCount(); ++i) {
            PoiEntry& entry = table_.Poi(i);
            const bool categoryCut = settle(entry.category);
            if (settle(entry.symbolName) || categoryCut) losses_.add(InputLoss::LabelsCut);
        }
    }

    void logWhatWasChanged() {
        // UTF-8 characters beside a byte that cannot be UTF-8: whichever was
        // meant, some text is not what the file's writer saw. Say which line.
        if (!utf8_.utf8() && utf8_.sawCharacter()) {
            reporter_.log("Line " + std::to_string(utf8_.firstBadLine()) +
                               " is not UTF-8: the file's texts are read in the code page " + settings_.TextCodePage);
            reporter_.noteAltered();
        }
        losses_.log(reporter_);
    }

    InputFile& in_;
    PoiTable& table_;
    const ConverterSettings& settings_;
    Reporter& reporter_;
    Utf8Check utf8_;
    char separator_ = ',';
    std::array<bool, 256> ordinary_{};  // see ordinaryRun()
    int firstEntry_ = 1;
    std::uint64_t line_ = 1;  // the line of the character being read

    // The record being read.
    State state_ = State::FieldStart;
    bool started_ = false;
    std::uint64_t recordLine_ = 1;
    std::size_t count_ = 0;   // values so far
    std::size_t filled_ = 0;  // values up to the last that is not empty
    std::size_t blanks_ = 0;  // blanks after a closing quote
    std::string value_;
    std::string shown_;  // the record as read, line breaks as blanks, for a report
    std::array<std::string, kRoleCount> values_;
    std::array<bool, kRoleCount> present_{};
    std::array<bool, kRoleCount> cut_{};

    bool header_ = false;
    bool labelsSettled_ = false;
    bool headerless_ = false;  // POI-Loader's form: no header, four values a record
    std::size_t headerColumns_ = 0;
    std::array<std::size_t, kRoleCount> columns_{kNoColumn, kNoColumn, kNoColumn, kNoColumn, kNoColumn, kNoColumn};
    InputLosses losses_;
};

}  // namespace

void ReadCsvColumns(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter) {
    CsvReader reader(in, table, settings, reporter);
    reader.run();
}

}  // namespace wms
