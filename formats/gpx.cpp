#include "formats/gpx.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "core/clock.hpp"
#include "core/file_io.hpp"
#include "core/number_read.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "core/version.hpp"
#include "formats/data_error_report.hpp"
#include "formats/utf8_input.hpp"
#include "formats/xml_input.hpp"
#include "formats/xml_output.hpp"

namespace wms {

namespace {

constexpr std::string_view kFileKind = "GPX 1.1 or 1.0 file";
constexpr std::string_view kTimeHint = "2003-06-14T16:06:00Z";
constexpr std::size_t kTextLimit = 128;  // the name and comment fields
constexpr std::size_t kValueLimit = 64;  // ele and time: longer is not a value

constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Two-digit years from 80 on are read as 19xx, the others as 20xx.
constexpr int kCenturyPivot = 80;

// ---------------------------------------------------------------- time

std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// An xsd:dateTime (2003-06-14T16:06:00, fractions of a second and a zone
// allowed) as a UTC moment; a time without a zone is taken as UTC.
std::optional<std::tm> ReadDateTime(std::string_view text) {
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == digits) return std::nullopt;
    }
    int offsetMinutes = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const auto zoneHours = Digits(text, at + 1, 2), zoneMinutes = Digits(text, at + 4, 2);
        if (!zoneHours || !zoneMinutes || text[at + 3] != ':') return std::nullopt;
        offsetMinutes = (text[at] == '-' ? -1 : 1) * (*zoneHours * 60 + *zoneMinutes);
        at += 6;
    }
    if (at != text.size()) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 24 || *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    std::tm moment{};
    moment.tm_year = *year - 1900;
    moment.tm_mon = *month - 1;
    moment.tm_mday = *day;
    moment.tm_hour = *hour;
    moment.tm_min = *minute - offsetMinutes;  // timegm carries it into hours and days
    moment.tm_sec = std::min(*second, 59);
    const std::time_t utc = timegm(&moment);
    std::tm normalised{};
    if (!gmtime_r(&utc, &normalised)) return std::nullopt;
    return normalised;
}

// The entry's date (DD-MMM-YY) and time (HH:MM:SS) as an xsd:dateTime in UTC; a
// blank time is midnight. Nothing when the date is blank or not in that form.
std::optional<std::string> DateTimeText(const PoiEntry& entry) {
    const std::string_view date = entry.date.view();
    const auto day = Digits(date, 0, 2), year = Digits(date, 7, 2);
    if (!day || !year || date[2] != '-' || date[6] != '-') return std::nullopt;
    int month = 0;
    while (month < 12 && kMonths[static_cast<std::size_t>(month)] != date.substr(3, 3)) ++month;
    if (month == 12) return std::nullopt;
    std::string time = entry.time.isBlank() ? "00:00:00" : entry.time.str();
    const auto hour = Digits(time, 0, 2), minute = Digits(time, 3, 2), second = Digits(time, 6, 2);
    if (!hour || !minute || !second || time.size() != 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
    const int fullYear = *year + (*year >= kCenturyPivot ? 1900 : 2000);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%sZ", fullYear, month + 1, *day, time.c_str());
    return std::string(text);
}

// ---------------------------------------------------------------- reading

class GpxReader final : public XmlHandler {
public:
    GpxReader() : input_(*this, kFileKind) {}
    void run() { input_.run(); }

    void startElement(std::string_view name, const char** attributes) override {
        ++depth_;
        if (depth_ == 1) {
            if (name != "gpx") fail(DataErrorMode::Format, "Not a GPX file: the first element is not gpx", "<gpx ...>");
            return;
        }
        if (depth_ == 2 && name == "wpt") {
            startWaypoint(attributes);
        } else if (inWaypoint_ && depth_ == 3) {
            field_ = FieldOf(name);
            if (field_ != nullptr) field_->clear();
            input_.wantCharacters(field_ != nullptr);
        } else if (!inWaypoint_ && (name == "rtept" || name == "trkpt")) {
            ++losses_.ignoredPoints;
        }
    }

    void endElement(std::string_view) override {
        if (inWaypoint_ && depth_ == 3 && field_ != nullptr) {
            field_ = nullptr;
            input_.wantCharacters(false);
        }
        if (inWaypoint_ && depth_ == 2) endWaypoint();
        --depth_;
    }

    void characters(std::string_view text) override {
        if (field_ != nullptr) field_->append(text);
    }

    void endDocument() override { losses_.log(); }

private:
    LineText* FieldOf(std::string_view name) {
        if (name == "name") return &name_;
        if (name == "desc") return &desc_;
        if (name == "cmt") return &cmt_;
        if (name == "ele") return &ele_;
        if (name == "time") return &time_;
        return nullptr;
    }

    void fail(DataErrorMode mode, std::string_view message, std::string_view hint) {
        if (stopped_) return;
        input_.reportDataError(mode, message, hint);
        input_.stop();
        stopped_ = true;
    }

    auto failure() {
        return [this](DataErrorMode mode, std::string_view message, std::string_view hint) { fail(mode, message, hint); };
    }

    bool readCoordinate(const char** attributes, const char* attribute, Axis axis, double& value) {
        const char* text = XmlAttribute(attributes, attribute);
        if (text == nullptr) {
            fail(DataErrorMode::Format, "Waypoint without lat and lon", R"(<wpt lat="51.5" lon="-0.125">)");
            return false;
        }
        return ReadDegrees(text, axis, value, failure(), [&] {
            return DataErrorText{DataErrorMode::Reading, std::string("Cannot read ") + attribute + "=\"" + text + "\"",
                                 "decimal degrees, e.g. 51.5"};
        });
    }

    void startWaypoint(const char** attributes) {
        waypoint_.setUnset();
        for (LineText* text : {&name_, &desc_, &cmt_, &ele_, &time_}) text->clear();
        if (!readCoordinate(attributes, "lat", Axis::Latitude, waypoint_.latitude)) return;
        if (!readCoordinate(attributes, "lon", Axis::Longitude, waypoint_.longitude)) return;
        inWaypoint_ = true;
    }

    void endWaypoint() {
        inWaypoint_ = false;
        if (!ele_.empty()) {
            const std::optional<double> metres = ParseDecimal(ele_.text());
            if (!metres || ele_.cut()) return fail(DataErrorMode::Reading, "Cannot read ele", "metres, e.g. 12.5");
            if (!(std::fabs(*metres) < std::numeric_limits<std::int32_t>::max())) {
                return fail(DataErrorMode::Range, "Elevation out of range", "Valid range is -2147483647 to 2147483647");
            }
            waypoint_.altitude = static_cast<std::int32_t>(std::lround(*metres));
        }
        if (!time_.empty()) {
            const std::optional<std::tm> moment = time_.cut() ? std::nullopt : ReadDateTime(time_.text());
            if (!moment) return fail(DataErrorMode::Format, "Cannot read time", kTimeHint);
            waypoint_.date = DateText(*moment);
            waypoint_.time = TimeText(*moment);
        }
        const LineText& comment = desc_.empty() ? cmt_ : desc_;
        if (SetUtf8Texts(waypoint_, name_.text(), comment.text()) || name_.cut() || comment.cut()) {
            ++losses_.cutEntries;
        }
        if (PoiEntry* entry = AddEntry()) {
            *entry = waypoint_;
        } else {
            input_.stop();
            stopped_ = true;
        }
    }

    XmlInput input_;
    int depth_ = 0;
    bool inWaypoint_ = false;
    bool stopped_ = false;
    PoiEntry waypoint_;
    LineText name_{kTextLimit}, desc_{kTextLimit}, cmt_{kTextLimit}, ele_{kValueLimit}, time_{kValueLimit};
    LineText* field_ = nullptr;
    InputLosses losses_{0, 0, "route and track points"};
};

// ---------------------------------------------------------------- writing

void WriteElement(std::string& out, std::string_view name, std::string_view text) {
    out += "    <";
    out += name;
    out += '>';
    out += text;
    out += "</";
    out += name;
    out += ">\r\n";
}

}  // namespace

void ReadGpx() {
    GpxReader reader;
    reader.run();
}

void WriteGpx() {
    OutputFile out;
    if (!out.open()) return;
    out.writeLine(kXmlDeclaration);
    std::string header = R"(<gpx version="1.1" creator=")";
    bool unused = false;
    header += XmlEscaped(kVersionText, unused);
    header += R"(" xmlns="http://www.topografix.com/GPX/1/1")"
              R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
              R"( xsi:schemaLocation="http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd">)";
    out.writeLine(header);
    std::string record;
    for (int i = 1; i <= PoiCount; ++i) {
        const PoiEntry& entry = Poi(i);
        const EntryXmlTexts texts = XmlTextsOf(entry);
        bool changed = texts.changed;
        record = "  <wpt lat=\"" + DegreesText(entry.latitude) + "\" lon=\"" + DegreesText(entry.longitude) + "\">\r\n";
        // The schema's order: ele, time, ..., name, cmt, desc.
        if (entry.altitude != kUnsetAltitude) WriteElement(record, "ele", std::to_string(entry.altitude));
        if (!entry.date.isBlank()) {
            if (const auto moment = DateTimeText(entry)) {
                WriteElement(record, "time", *moment);
            } else {
                changed = true;  // a date the GPX form cannot hold is left out
            }
        }
        if (!texts.name.empty()) WriteElement(record, "name", texts.name);
        if (!texts.comment.empty()) WriteElement(record, "desc", texts.comment);
        if (changed) ++ChangedTextEntries;
        record += "  </wpt>";
        out.writeLine(record);
    }
    out.writeLine("</gpx>");
    out.commit();
}

}  // namespace wms
