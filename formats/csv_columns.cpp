#include "formats/csv_columns.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/file_io.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "formats/data_error_report.hpp"
#include "formats/utf8_input.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
constexpr std::size_t kFieldLimit = 1024;      // bytes kept of one value
constexpr std::size_t kColumnLimit = 1024;     // values kept of one record
constexpr std::size_t kShownRecordLength = 256;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view kColumnsHint =
    "Longitude: longitude, lon, lng, long or x. Latitude: latitude, lat or y.";

enum Role : std::size_t { kLongitude, kLatitude, kName, kComment, kRoleCount };

// The header names of each role, lower case without blanks.
const std::array<std::vector<std::string_view>, kRoleCount> kRoleNames = {{
    {"longitude", "lon", "lng", "long", "x"},
    {"latitude", "lat", "y"},
    {"name", "title"},
    {"comment", "description", "desc", "information"},
}};

// ---------------------------------------------------------------- encoding

// Whether the whole file is UTF-8; read once before the records, in pieces.
// Nothing when the file cannot be read (which is reported).
std::optional<bool> FileIsUtf8() {
    InputFile in;
    if (!in.open()) return std::nullopt;
    std::string held;  // a character cut by the end of a piece
    std::vector<char> piece(kPieceSize);
    for (;;) {
        const std::size_t got = in.read(piece.data(), piece.size());
        if (in.failed()) return std::nullopt;
        if (got == 0) return held.empty();
        held.append(piece.data(), got);
        // Keep back the start of a character that the next piece completes.
        std::size_t complete = held.size();
        for (std::size_t back = 1; back <= 3 && back <= held.size(); ++back) {
            const auto byte = static_cast<unsigned char>(held[held.size() - back]);
            if ((byte & 0xC0u) == 0x80u) continue;
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back) complete = held.size() - back;
            break;
        }
        if (!IsUtf8(std::string_view(held).substr(0, complete))) return false;
        held.erase(0, complete);
    }
}

// ---------------------------------------------------------------- records

struct Record {
    std::vector<std::string> values;
    std::size_t count = 0;  // values in the record, also those not kept
    std::string shown;      // the record as read, for a report
    void clear() {
        for (std::string& value : values) value.clear();
        count = 0;
        shown.clear();
    }
    bool blank() const { return count <= 1 && (values.empty() || values[0].empty()); }
};

// Splits bytes into records of values, one byte at a time.
class RecordReader {
public:
    explicit RecordReader(char separator) : separator_(separator) {}

    // Takes the next byte; true when it ended a record (then record() holds it).
    bool take(char c) {
        if (ended_) {
            record_.clear();
            ended_ = false;
        }
        if (c != '\r' && c != '\n' && record_.shown.size() < kShownRecordLength) record_.shown += c;
        switch (state_) {
            case State::FieldStart:
                if (c == ' ') return false;
                if (c == '"') {
                    state_ = State::Quoted;
                    value().clear();
                    return false;
                }
                value().clear();
                [[fallthrough]];
            case State::Unquoted:
                if (c == separator_) return endValue(false);
                if (c == '\n') return endValue(true);
                if (c == '\r') return false;
                state_ = State::Unquoted;
                add(c);
                return false;
            case State::Quoted:
                if (c == '"') {
                    state_ = State::AfterQuote;
                    blanks_ = 0;
                } else {
                    add(c);
                }
                return false;
            case State::AfterQuote:
                if (c == '"' && blanks_ == 0) {
                    add('"');  // a doubled quote
                    state_ = State::Quoted;
                } else if (c == ' ' || c == '\r') {
                    blanks_ += c == ' ' ? 1 : 0;
                } else if (c == separator_ || c == '\n') {
                    return endValue(c == '\n');
                } else {
                    // A quote that ends nothing: it belongs to the value.
                    add('"');
                    for (; blanks_ > 0; --blanks_) add(' ');
                    add(c);
                    state_ = State::Quoted;
                }
                return false;
        }
        return false;
    }

    // At the end of the file: true when a last record without a line end is
    // complete; unclosed is set when it stops inside a quoted value.
    bool finish(bool& unclosed) {
        unclosed = state_ == State::Quoted;
        if (unclosed) return false;
        if (ended_ || (state_ == State::FieldStart && count_ == 0 && record_.shown.empty())) return false;
        return endValue(true);
    }

    Record& record() { return record_; }

private:
    enum class State { FieldStart, Unquoted, Quoted, AfterQuote };

    std::string& value() {
        static std::string overflow;
        if (count_ >= kColumnLimit) {
            overflow.clear();
            return overflow;
        }
        if (record_.values.size() <= count_) record_.values.resize(count_ + 1);
        return record_.values[count_];
    }

    void add(char c) {
        std::string& v = value();
        if (v.size() > kFieldLimit) return;  // longer than any field: the entry shows it was cut
        // A line break inside a quoted value becomes a blank: names are one line.
        v += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    }

    bool endValue(bool endsRecord) {
        if (state_ == State::Unquoted) {
            std::string& v = value();
            while (!v.empty() && v.back() == ' ') v.pop_back();
        }
        if (state_ == State::FieldStart) value().clear();
        ++count_;
        state_ = State::FieldStart;
        if (!endsRecord) return false;
        record_.count = count_;
        count_ = 0;
        ended_ = true;
        return true;
    }

    char separator_;
    State state_ = State::FieldStart;
    std::size_t blanks_ = 0;
    std::size_t count_ = 0;
    bool ended_ = false;
    Record record_;
};

// The separator the header line uses most: comma, semicolon or tab.
char DetectSeparator(std::string_view start) {
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : start) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n') break;
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    if (semicolons > commas && semicolons >= tabs) return ';';
    if (tabs > commas && tabs > semicolons) return '\t';
    return ',';
}

// ---------------------------------------------------------------- reading

class CsvReader {
public:
    explicit CsvReader(bool utf8) : utf8_(utf8) {}

    void run() {
        InputFile in;
        if (!in.open()) return;
        std::vector<char> piece(kPieceSize);
        std::optional<RecordReader> records;
        bool first = true;
        bool lineStart = true;
        for (;;) {
            const std::size_t got = in.read(piece.data(), piece.size());
            if (in.failed()) return;
            std::string_view bytes(piece.data(), got);
            if (got == 0) break;
            if (first && bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
                bytes.remove_prefix(kByteOrderMark.size());
            }
            if (!records) records.emplace(DetectSeparator(bytes));
            first = false;
            for (char c : bytes) {
                // Reports name the line being read (the last line of a record).
                if (lineStart) in.beginRecord();
                lineStart = c == '\n';
                if (records->take(c) && !record(records->record())) return;
            }
        }
        if (!records) return;  // an empty file
        bool unclosed = false;
        if (records->finish(unclosed) && !record(records->record())) return;
        if (unclosed) {
            DataErrorReport(DataErrorMode::Format, "Quoted value not closed at the end of the file", "\"text\"",
                            records->record().shown);
            return;
        }
        if (!header_) {
            return;
        }
        losses_.log();
    }

private:
    // Returns false when reading must stop.
    bool record(const Record& record) {
        if (!header_) return readHeader(record);
        if (record.blank()) return true;
        return readEntry(record);
    }

    bool readHeader(const Record& record) {
        if (record.blank()) return true;  // blank lines before the header
        columns_.fill(kColumnLimit);
        const std::size_t kept = std::min(record.count, record.values.size());
        for (std::size_t i = 0; i < kept; ++i) {
            const std::string key = FoldedKey(record.values[i], " \t");
            for (std::size_t role = 0; role < kRoleCount; ++role) {
                if (columns_[role] != kColumnLimit) continue;
                for (std::string_view name : kRoleNames[role]) {
                    if (key == name) columns_[role] = i;
                }
            }
        }
        if (columns_[kLongitude] == kColumnLimit || columns_[kLatitude] == kColumnLimit) {
            DataErrorReport(DataErrorMode::Format, "No longitude or latitude column in the header", kColumnsHint,
                            record.shown);
            return false;
        }
        header_ = true;
        return true;
    }

    std::string_view valueOf(const Record& record, Role role) const {
        const std::size_t column = columns_[role];
        if (column == kColumnLimit || column >= record.count || column >= record.values.size()) return {};
        return record.values[column];
    }

    bool readCoordinate(const Record& record, Role role, double& value) {
        const Axis axis = role == kLongitude ? Axis::Longitude : Axis::Latitude;
        const std::size_t column = columns_[role];
        if (column >= record.count) {
            DataErrorReport(DataErrorMode::Format, "Record without a value in every header column",
                            "one value under each header name", record.shown);
            return false;
        }
        std::string text(valueOf(record, role));
        // A decimal comma, as spreadsheets write in semicolon files.
        if (text.find('.') == std::string::npos && text.find(',') == text.rfind(',')) {
            if (const auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';
        }
        const auto failure = [&record](DataErrorMode mode, std::string_view message, std::string_view hint) {
            DataErrorReport(mode, message, hint, record.shown);
        };
        return ReadDegrees(text, axis, value, failure, [axis] {
            return DataErrorText{DataErrorMode::Reading,
                                 axis == Axis::Longitude ? "Cannot read the longitude" : "Cannot read the latitude",
                                 "decimal degrees, e.g. 51.5 or 51,5"};
        });
    }

    bool readEntry(const Record& record) {
        PoiEntry poi;
        if (!readCoordinate(record, kLongitude, poi.longitude)) return false;
        if (!readCoordinate(record, kLatitude, poi.latitude)) return false;
        const std::string_view name = valueOf(record, kName), comment = valueOf(record, kComment);
        bool cut = false;
        if (utf8_) {
            cut = SetUtf8Texts(poi, name, comment);
        } else {
            poi.name = name;
            poi.comment = comment;
            cut = name.size() > decltype(poi.name)::kLength || comment.size() > decltype(poi.comment)::kLength;
        }
        if (cut) ++losses_.cutEntries;
        PoiEntry* entry = AddEntry();
        if (entry == nullptr) return false;
        *entry = poi;
        return true;
    }

    bool utf8_;
    bool header_ = false;
    std::array<std::size_t, kRoleCount> columns_{};
    InputLosses losses_{0, 0, ""};
};

}  // namespace

void ReadCsvColumns() {
    const std::optional<bool> utf8 = FileIsUtf8();
    if (!utf8) return;
    CsvReader reader(*utf8);
    reader.run();
}

}  // namespace wms
