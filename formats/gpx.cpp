/*
 * Turns GPX waypoints into table entries, and table entries back into GPX. On reading, the XML
 * input calls the handler as elements open, deliver text and close: the text of a waypoint's child
 * gathers in one buffer, ele and time are converted when they close, and the entry is added when
 * its wpt closes. The first failure stops the input and sets a flag that later steps check.
 * Whatever the table takes only in part is counted along the way and logged at the end of the
 * document. Writing builds each waypoint in one string and commits the output after the closing
 * tag.
 */
#include "formats/gpx.hpp"

#include <array>
#include <charconv>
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
#include "formats/write_rules.hpp"
#include "formats/xml_output.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

constexpr std::string_view kFileKind = "GPX 1.1 or 1.0 file";
constexpr std::string_view kTimeHint = "2003-06-14T16:06:00Z";
constexpr std::size_t kTextLimit = 128;  // the name and comment fields
constexpr std::size_t kValueLimit = 64;  // ele and time: longer is not a value

constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Two-digit years from 80 on are read as 19xx, the others as 20xx.
constexpr int kCenturyPivot = kFirstTableYear % 100;

// ---------------------------------------------------------------- time

std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    // The range is checked first, so callers may pass offsets beyond a short text and get nothing
    // back. Signs and blanks are refused too. Overflow is not checked: the callers here ask for
    // two digits at a time.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// 1900 is no leap year, 2000 is one. A test for remainder zero does not depend on the sign, so it
// also takes negative years.
bool IsLeapYear(long long year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The month must be 1 to 12, since it indexes the array; callers establish that before they call.
int DaysInMonth(int month, long long year) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// What a GPX time gives the table.
struct GpxTime {
    // Malformed and Impossible both end the reading as data errors; OutsideTableYears keeps the
    // waypoint and leaves its time out.
    enum class Kind { Moment, Malformed, Impossible, OutsideTableYears };
    Kind kind = Kind::Malformed;
    std::tm moment{};          // for a Moment: the UTC moment, to the second
    bool cutToSecond = false;  // a fraction of a second, or a leap second, was dropped
};

// An xsd:dateTime: [-]YYYY-MM-DDThh:mm:ss, a year of four digits or more,
// fractions of a second and a zone allowed; a time without a zone is taken as
// UTC. Its UTC moment is held where the table's two-digit years can hold it.
GpxTime ReadDateTime(std::string_view text) {
    // Starts as Malformed, so the plain returns in the syntax checks below already carry the right
    // kind.
    GpxTime result;
    std::size_t at = text.starts_with('-') ? 1 : 0;
    const bool beforeCommonEra = at == 1;
    const std::size_t yearStart = at;
    long long year = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (year < 1'000'000) year = year * 10 + (text[at] - '0');  // any later year is as far outside the table
    }
    const std::size_t yearDigits = at - yearStart;
    // A leading zero may only fill the year up to four digits: "0987" passes, "01987" does not.
    if (yearDigits < 4 || (yearDigits > 4 && text[yearStart] == '0')) return result;
    if (beforeCommonEra) year = -year;

    // Fixed offsets from here: in "-06-14T16:06:00Z" the month is at 1, the day at 4, the hour at
    // 7, the minute at 10, the second at 13, and a fraction or zone starts at 15.
    const std::string_view rest = text.substr(at);  // -MM-DDThh:mm:ss...
    const auto month = Digits(rest, 1, 2), day = Digits(rest, 4, 2);
    const auto hour = Digits(rest, 7, 2), minute = Digits(rest, 10, 2), second = Digits(rest, 13, 2);
    if (!month || !day || !hour || !minute || !second) return result;
    // The seconds were found at 13 and 14, so these indexes lie inside the text. Testing them
    // before the digits could read past the end of a short one.
    if (rest[0] != '-' || rest[3] != '-' || rest[6] != 'T' || rest[9] != ':' || rest[12] != ':') return result;
    at = 15;
    bool fraction = false;
    if (at < rest.size() && rest[at] == '.') {
        const std::size_t digits = ++at;
        // Only a digit other than zero counts as a dropped fraction: "16:06:00.000" loses nothing,
        // "16:06:00.250" does. A point without digits is malformed.
        for (; at < rest.size() && rest[at] >= '0' && rest[at] <= '9'; ++at) fraction = fraction || rest[at] != '0';
        if (at == digits) return result;
    }
    int zoneHours = 0, zoneMinutes = 0, zoneSign = 1;
    if (at < rest.size() && rest[at] == 'Z') {
        ++at;
    } else if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) {
        const auto hours = Digits(rest, at + 1, 2), minutes = Digits(rest, at + 4, 2);
        // Finding the minutes at offset 4 proves that the colon's place at offset 3 exists.
        if (!hours || !minutes || rest[at + 3] != ':') return result;
        zoneSign = rest[at] == '-' ? -1 : 1;
        zoneHours = *hours;
        zoneMinutes = *minutes;
        at += 6;
    }
    // Anything left after the zone, even a blank, makes the text malformed.
    if (at != rest.size()) return result;

    // 24:00:00 is the end of the day; 60 seconds a leap second.
    const bool endOfDay = *hour == 24 && *minute == 0 && *second == 0 && !fraction;
    // The month is tested before DaysInMonth is called with it; the order of these conditions
    // matters. Zones reach as far as 14:00 exactly.
    if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*month, year) || (*hour > 23 && !endOfDay) ||
        *minute > 59 || *second > 60 || zoneHours > 14 || zoneMinutes > 59 || (zoneHours == 14 && zoneMinutes > 0)) {
        result.kind = GpxTime::Kind::Impossible;
        return result;
    }
    // Set ahead for the returns that follow; it becomes Moment once the UTC year has passed.
    result.kind = GpxTime::Kind::OutsideTableYears;
    // A zone moves the moment by less than a day, so only a year beside the
    // table's can come into it.
    if (year < kFirstTableYear - 1 || year > kLastTableYear + 1) return result;
    std::tm moment{};
    moment.tm_year = static_cast<int>(year) - 1900;
    moment.tm_mon = *month - 1;
    moment.tm_mday = *day;
    moment.tm_hour = *hour;
    // The result may be negative: 01:30 at +02:00 gives minute 30 - 120 = -90, which makes 23:30
    // of the day before.
    moment.tm_min = *minute - zoneSign * (zoneHours * 60 + zoneMinutes);  // timegm carries it into hours and days
    // A 60 would be carried into the next minute, so a leap second is held as 59 and reported
    // through cutToSecond.
    moment.tm_sec = std::min(*second, 59);
    const std::time_t utc = timegm(&moment);
    if (!gmtime_r(&utc, &result.moment)) return result;
    // The year is tested again because the zone can move it: 1980-01-01T00:30:00+01:00 is still
    // 1979 in UTC.
    const int utcYear = result.moment.tm_year + 1900;
    if (utcYear < kFirstTableYear || utcYear > kLastTableYear) return result;
    result.kind = GpxTime::Kind::Moment;
    result.cutToSecond = fraction || *second == 60;
    return result;
}

// The entry's date (DD-MMM-YY) and time (HH:MM:SS) as an xsd:dateTime in UTC; a
// blank time is midnight. Nothing when the date is blank, not in that form, or
// names a day or time that does not exist.
std::optional<std::string> DateTimeText(const PoiEntry& entry) {
    const std::string_view date = entry.date.view();
    const auto day = Digits(date, 0, 2), year = Digits(date, 7, 2);
    // A year found at 7 and 8 means the date has at least nine characters, so both dash positions
    // exist.
    if (!day || !year || date[2] != '-' || date[6] != '-') return std::nullopt;
    int month = 0;
    while (month < 12 && kMonths[static_cast<std::size_t>(month)] != date.substr(3, 3)) ++month;
    // The search ran through all twelve names. It compares exactly, so the month has to be in
    // capitals.
    if (month == 12) return std::nullopt;
    std::string time = entry.time.isBlank() ? "00:00:00" : entry.time.str();
    const auto hour = Digits(time, 0, 2), minute = Digits(time, 3, 2), second = Digits(time, 6, 2);
    // The length must be exact because the time is copied whole into the result below.
    if (!hour || !minute || !second || time.size() != 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
    // 79 becomes 2079, 80 becomes 1980.
    const int fullYear = *year + (*year >= kCenturyPivot ? 1900 : 2000);
    // A date or time that does not exist (a device file may hold one) is no xsd:dateTime.
    if (*day < 1 || *day > DaysInMonth(month + 1, fullYear) || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    char text[32];
    // 14-JUN-03 with 16:06:00 gives 2003-06-14T16:06:00Z. These are 20 characters, well within the
    // buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%sZ", fullYear, month + 1, *day, time.c_str());
    return std::string(text);
}

// ---------------------------------------------------------------- reading

class GpxReader final : public XmlHandler {
public:
    // input_ receives this reader before the members declared after it are constructed, so no
    // handler method may run until run() is called.
    GpxReader(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter)
        : table_(table), settings_(settings), reporter_(reporter), input_(in, *this, kFileKind) {}
    void run() { input_.run(); }

    void startElement(std::string_view name, const char** attributes) override {
        // Counted before any return, because endElement takes one off for every element.
        ++depth_;
        if (depth_ == 1) {
            if (name != "gpx") fail(DataErrorMode::Format, "Not a GPX file: the first element is not gpx", "<gpx ...>");
            return;
        }
        // A wpt counts only directly below the root, and its fields only directly below the wpt,
        // so a name nested deeper, as in an extension, does not replace the waypoint's own.
        if (depth_ == 2 && name == "wpt") {
            startWaypoint(attributes);
        } else if (inWaypoint_ && depth_ == 3) {
            field_ = FieldOf(name);
            // A repeated element replaces the text of the one before instead of adding to it.
            if (field_ != nullptr) field_->clear();
            input_.wantCharacters(field_ != nullptr);
        } else if (!inWaypoint_ && (name == "rtept" || name == "trkpt")) {
            losses_.add(InputLoss::RouteAndTrackPoints);
        }
    }

    void endElement(std::string_view) override {
        if (inWaypoint_ && depth_ == 3 && field_ != nullptr) {
            // Read where they stand, so that a report names their line.
            if (field_ == &ele_) readElevation();
            if (field_ == &time_) readTime();
            field_ = nullptr;
            input_.wantCharacters(false);
        }
        // depth_ still includes the closing element here, so 2 means the wpt itself; the decrement
        // has to come last.
        if (inWaypoint_ && depth_ == 2) endWaypoint();
        --depth_;
    }

    void characters(std::string_view text) override {
        // One element's text may arrive in several pieces, so it is appended.
        if (field_ != nullptr) field_->append(text);
    }

    void endDocument() override { losses_.log(reporter_); }

private:
    LineText* FieldOf(std::string_view name) {
        if (name == "name") return &name_;
        if (name == "desc") return &desc_;
        if (name == "cmt") return &cmt_;
        if (name == "ele") return &ele_;
        if (name == "time") return &time_;
        if (name == "type") return &type_;
        if (name == "sym") return &sym_;
        return nullptr;
    }

    void fail(DataErrorMode mode, std::string_view message, std::string_view hint) {
        // Only the first failure is reported; what follows from it stays silent.
        if (stopped_) return;
        input_.reportDataError(mode, message, hint);
        input_.stop();
        stopped_ = true;
    }

    auto failure() {
        return [this](DataErrorMode mode, std::string_view message, std::string_view hint) { fail(mode, message, hint); };
    }

    bool readCoordinate(const char* text, const char* attribute, Axis axis, double& value) {
        // One of the two is missing while the other has a value; startWaypoint has already set
        // aside the case where both are blank.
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
        // One entry and one set of buffers serve all waypoints, so anything left from the last one
        // must be reset here, or it would show up in this one.
        waypoint_.setUnset();
        for (LineText* text : {&name_, &desc_, &cmt_, &ele_, &time_, &type_, &sym_}) text->clear();
        altitudeRounded_ = timeCut_ = timeLeftOut_ = false;
        const char* latitude = XmlAttribute(attributes, "lat");
        const char* longitude = XmlAttribute(attributes, "lon");
        const auto blank = [](const char* text) { return text == nullptr || IsBlank(text, kWhiteSpace); };
        // Neither lat nor lon: a waypoint with no place, left out and counted.
        unplaced_ = blank(latitude) && blank(longitude);
        if (!unplaced_) {
            if (!readCoordinate(latitude, "lat", Axis::Latitude, waypoint_.latitude)) return;
            if (!readCoordinate(longitude, "lon", Axis::Longitude, waypoint_.longitude)) return;
        }
        // Set last: after a coordinate failure the children and the end of this wpt are ignored.
        // An unplaced waypoint does set it, so that endWaypoint can count it.
        inWaypoint_ = true;
    }

    // The table_ holds whole metres: decimals are rounded, and said.
    void readElevation() {
        if (ele_.empty()) return;
        const std::optional<double> metres = ParseDecimal(ele_.text());
        // A cut text is refused even if it parses, since the lost digits could make it another
        // number.
        if (!metres || ele_.cut()) return fail(DataErrorMode::Reading, "Cannot read ele", "metres, e.g. 12.5");
        // Written as a negation so that a NaN fails as well. It must come before lround, whose
        // result is unspecified when the value does not fit.
        if (!(std::fabs(*metres) < std::numeric_limits<std::int32_t>::max())) {
            return fail(DataErrorMode::Range, "Elevation out of range", "Valid range is -2147483647 to 2147483647");
        }
        const long rounded = std::lround(*metres);
        waypoint_.altitude = static_cast<std::int32_t>(rounded);
        // 12.5 is held as 13 and counted; 12.0 is held as 12 and is not.
        altitudeRounded_ = static_cast<double>(rounded) != *metres;
    }

    void readTime() {
        // Cleared before anything else, so that a second time element replaces the first even when
        // it is empty.
        waypoint_.date.clear();
        waypoint_.time.clear();
        timeCut_ = timeLeftOut_ = false;
        if (time_.empty()) return;
        const std::string text(time_.text());
        // A text longer than the buffer is treated as malformed rather than read from its first
        // part.
        const GpxTime read = time_.cut() ? GpxTime{} : ReadDateTime(text);
        switch (read.kind) {
            case GpxTime::Kind::Malformed: return fail(DataErrorMode::Format, "Cannot read time", kTimeHint);
            case GpxTime::Kind::Impossible:
                return fail(DataErrorMode::Format, "No such date or time: " + text, kTimeHint);
            case GpxTime::Kind::OutsideTableYears: timeLeftOut_ = true; return;
            case GpxTime::Kind::Moment:
                waypoint_.date = DateText(read.moment);
                waypoint_.time = TimeText(read.moment);
                timeCut_ = read.cutToSecond;
                return;
        }
    }

    void endWaypoint() {
        inWaypoint_ = false;
        if (stopped_) return;
        // Returns before the other losses, so a waypoint that is left out counts once, under this
        // heading alone.
        if (unplaced_) return losses_.add(InputLoss::WaypointsWithoutPosition);
        if (altitudeRounded_) losses_.add(InputLoss::AltitudesRounded);
        if (timeCut_) losses_.add(InputLoss::TimesCutToSeconds);
        if (timeLeftOut_) losses_.add(InputLoss::TimesOutsideTableYears);
        const LineText& comment = desc_.empty() ? cmt_ : desc_;
        // SetUtf8Texts stores the texts as well as telling of a cut, so it has to stand first:
        // after a true cut() the || would skip it.
        if (SetUtf8Texts(waypoint_, name_.text(), comment.text()) || name_.cut() || comment.cut()) {
            losses_.add(InputLoss::TextsCut);
        }
        // Kept in a variable so that an entry with both labels cut is counted once. Here too the
        // call that stores must precede the cut() test.
        const bool categoryCut = SetSharedText(table_, waypoint_.category, type_.text()) || type_.cut();
        if (SetSharedText(table_, waypoint_.symbolName, sym_.text()) || sym_.cut() || categoryCut) {
            losses_.add(InputLoss::LabelsCut);
        }
        if (PoiEntry* entry = AddEntry(table_, reporter_)) {
            *entry = waypoint_;
        } else {
            // Without room for the entry the rest of the file is not read; entries added so far
            // stay in the table.
            input_.stop();
            stopped_ = true;
        }
    }

    PoiTable& table_;
    const ConverterSettings& settings_;
    Reporter& reporter_;
    XmlInput input_;
    int depth_ = 0;
    bool inWaypoint_ = false;
    bool stopped_ = false;
    // What the waypoint being read holds that the table_ takes only in part.
    bool unplaced_ = false, altitudeRounded_ = false, timeCut_ = false, timeLeftOut_ = false;
    PoiEntry waypoint_;
    LineText name_{kTextLimit}, desc_{kTextLimit}, cmt_{kTextLimit}, ele_{kValueLimit}, time_{kValueLimit};
    LineText type_{kTextLimit}, sym_{kTextLimit};
    // Points to one of the buffers above while its element is open, and is null otherwise.
    LineText* field_ = nullptr;
    InputLosses losses_;
};

// ---------------------------------------------------------------- writing

void WriteElement(std::string& out, std::string_view name, std::string_view text) {
    // The text goes out as it is, so callers must pass it already escaped or free of XML's special
    // characters.
    out += "    <";
    out += name;
    out += '>';
    out += text;
    out += "</";
    out += name;
    out += ">\r\n";
}

// The same for text that is not yet escaped; changed is set when it had to be changed.
void WriteEscapedElement(std::string& out, std::string_view name, std::string_view text, bool& changed) {
    out += "    <";
    out += name;
    out += '>';
    AppendXmlEscaped(out, text, changed);
    out += "</";
    out += name;
    out += ">\r\n";
}

}  // namespace

void ReadGpx(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter) {
    GpxReader reader(in, table, settings, reporter);
    reader.run();
}

void WriteGpx(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    // Tested before the output is opened, so a table that cannot be written leaves it untouched.
    if (!TablePositionsWritable(table, out)) return;
    if (!out.open()) return;
    out.writeLine(kXmlDeclaration);
    std::string header = R"(<gpx version="1.1" creator=")";
    // A change made to the creator text concerns no entry and is not counted.
    bool unused = false;
    header += XmlEscaped(kVersionText, unused);
    header += R"(" xmlns="http://www.topografix.com/GPX/1/1")"
              R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
              R"( xsi:schemaLocation="http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd">)";
    out.writeLine(header);
    std::string record;
    EntryXmlTexts texts;
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& entry = table.Poi(i);
        XmlTextsOf(entry, settings.TextCodePage, false, texts);
        // One flag gathers all changes to this entry, so it adds at most one to the count below.
        bool changed = texts.changed;
        record = "  <wpt lat=\"";
        AppendDegreesText(record, entry.latitude);
        record += "\" lon=\"";
        AppendDegreesText(record, entry.longitude);
        record += "\">\r\n";
        // The schema's order: ele, time, ..., name, cmt, desc.
        if (entry.altitude != kUnsetAltitude) {
            // The longest value, -2147483648, takes 11 characters. to_chars writes no terminating
            // zero, so the length comes from the returned pointer.
            char altitude[16];
            WriteElement(record, "ele", std::string_view(altitude, std::to_chars(altitude, altitude + sizeof altitude,
                                                                                 entry.altitude).ptr - altitude));
        }
        if (!entry.date.isBlank()) {
            if (const auto moment = DateTimeText(entry)) {
                WriteElement(record, "time", *moment);
            } else {
                changed = true;  // a date the GPX form cannot hold is left out
            }
        }
        if (!texts.name.empty()) WriteElement(record, "name", texts.name);
        if (!texts.comment.empty()) WriteElement(record, "desc", texts.comment);
        // sym and type follow desc in the schema, in this order.
        if (!entry.symbolName.isUnset()) WriteEscapedElement(record, "sym", table.symbolName(entry), changed);
        if (!entry.category.isUnset()) WriteEscapedElement(record, "type", table.category(entry), changed);
        if (changed) ++reporter.WriterChanges.changedTextEntries;
        record += "  </wpt>";
        out.writeLine(record);
    }
    out.writeLine("</gpx>");
    // Reached only after the closing tag has been written; the early returns above commit nothing.
    out.commit();
}

}  // namespace wms
