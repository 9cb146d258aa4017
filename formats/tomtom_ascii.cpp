#include "formats/tomtom_ascii.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "core/file_io.hpp"
#include "core/number_format.hpp"
#include "core/state.hpp"
#include "core/version.hpp"
#include "formats/data_error_report.hpp"
#include "geo/angle.hpp"
#include "geo/constants.hpp"
#include "geo/grid_ref.hpp"
#include "geo/transform.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {

namespace {

// The correct form shown with every format error of a record.
constexpr std::string_view kRecordFormatHint = "Longitude, Latitude, \"Name\"";
// A field cut out of a line (a position or a grid reference) keeps at most this much.
constexpr std::size_t kFieldLength = 128;

// ------------------------------------------------------------ text pieces

std::string_view WithoutLeadingBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

bool IsCapitalLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The text up to the next double quote, or all of it when there is none.
std::string_view UpToQuote(std::string_view text) { return text.substr(0, text.find('"')); }

// ------------------------------------------------------------ grid positions

// The WGS84 latitude and longitude of a grid easting and northing, through the
// conversion slot.
void GridToWgs84(double easting, double northing, double& latitude, double& longitude) {
    CoordinateSlot& slot = CoordinateSlots[ConversionSlot];
    slot.easting = easting;
    slot.northing = northing;
    COORDStoLL(ConversionSlot);
    latitude = slot.latitude;
    longitude = slot.longitude;
    OSGB36toWGS84(latitude, longitude);
}

// ------------------------------------------------------------ reader

enum class AfterRecord { GoOn, StopReading };

// Reads the name part: a quoted name, optionally a comma and a quoted or unquoted
// comment; or, without an opening quote, the whole text as the name. A missing
// closing quote lets the name (or comment) run to the end of the line.
void ReadNamePart(std::string_view rest, PoiEntry& entry) {
    rest = WithoutTrailingBlanks(WithoutLeadingBlanks(rest));
    if (rest.empty() || rest.front() != '"') {
        entry.name = rest;
        return;
    }
    rest.remove_prefix(1);
    const std::size_t close = rest.find('"');
    entry.name = rest.substr(0, close);  // "" gives a blank name
    if (close == std::string_view::npos) return;

    rest = WithoutLeadingBlanks(rest.substr(close + 1));
    if (rest.empty() || rest.front() != ',') return;
    rest = WithoutLeadingBlanks(rest.substr(1));
    if (!rest.empty() && rest.front() == '"') {
        entry.comment = UpToQuote(rest.substr(1));
    } else {
        entry.comment = rest;
    }
}

// Reads one longitude or latitude field into value. A value out of range is
// reported and not stored, and the record goes on; any other error stops reading.
AfterRecord ReadAngle(std::string_view field, Axis axis, float& value, std::string_view record) {
    const AngleParseResult result = ParseAngleField(field, axis);
    if (result.status == AngleParseStatus::ok) {
        value = result.value;
        return AfterRecord::GoOn;
    }
    DataErrorReport(*result.reportMode, result.message, result.hint, record);
    return result.status == AngleParseStatus::valueOutOfRange ? AfterRecord::GoOn : AfterRecord::StopReading;
}

// Reads an upper-cased grid reference field into the entry's WGS84 position.
AfterRecord ReadGridPosition(std::string& field, PoiEntry& entry) {
    double easting = 0.0;
    double northing = 0.0;
    if (!OSREFtoCOORDS(field, easting, northing)) {
        std::string text(WithoutTrailingBlanks(field));
        text += "\rInvalid OS reference -\rneeds 2 letters and an even number of digits";
        ReportFailure(FailureKind::DataError, kIconExclamation, text, "Error");
        return AfterRecord::StopReading;
    }
    double latitude = 0.0;
    double longitude = 0.0;
    GridToWgs84(easting, northing, latitude, longitude);
    entry.latitude = static_cast<float>(latitude);
    entry.longitude = static_cast<float>(longitude);
    return AfterRecord::GoOn;
}

// Reads one record line (line: without its leading blanks; record: as read, for
// the reports) into a new entry.
AfterRecord ReadRecord(std::string_view record, std::string_view line) {
    PoiEntry* entry = AddEntry();
    if (entry == nullptr) return AfterRecord::StopReading;

    std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) {
        DataErrorReport(DataErrorMode::Format, "No comma separators", kRecordFormatHint, record);
        return AfterRecord::StopReading;
    }
    std::string field(line.substr(0, std::min(comma, kFieldLength)));
    std::string_view rest = line.substr(comma + 1);
    UpperCase(field);

    if (!field.empty() && IsCapitalLetter(field.front())) {
        if (ReadGridPosition(field, *entry) == AfterRecord::StopReading) return AfterRecord::StopReading;
    } else {
        if (ReadAngle(field, Axis::Longitude, entry->longitude, record) == AfterRecord::StopReading) {
            return AfterRecord::StopReading;
        }
        comma = rest.find(',');
        if (comma == std::string_view::npos) {
            DataErrorReport(DataErrorMode::Format, "Comma missing", kRecordFormatHint, record);
            return AfterRecord::StopReading;
        }
        const std::string_view latitudeField = rest.substr(0, std::min(comma, kFieldLength));
        rest.remove_prefix(comma + 1);
        if (ReadAngle(latitudeField, Axis::Latitude, entry->latitude, record) == AfterRecord::StopReading) {
            return AfterRecord::StopReading;
        }
    }

    if (WithoutLeadingBlanks(rest).empty()) {
        // The entry stays counted, with a blank name.
        DataErrorReport(DataErrorMode::Format, "Name missing", kRecordFormatHint, record);
        return AfterRecord::GoOn;
    }
    ReadNamePart(rest, *entry);
    return AfterRecord::GoOn;
}

// ------------------------------------------------------------ writer

// A degree value as written: 5 decimals in 10 characters.
std::string Degrees(float value) { return FormatFixed(value, 10, 5); }

std::string LongLatRecord(const PoiEntry& entry, bool withComment) {
    std::string line = Degrees(entry.longitude);
    line += ',';
    line += Degrees(entry.latitude);
    line += ", \"";
    line += entry.name.trimmed();
    line += '"';
    if (withComment && !entry.comment.isBlank()) {
        line += ", \"";
        line += entry.comment.trimmed();
        line += '"';
    }
    return line;
}

// Whether the grid position reads back to within this of the entry, metres.
constexpr double kGridReadBackTolerance = 10.0;

// Whether the reference, read back as the reader reads it, lies near the position.
bool ReadsBackNear(std::string_view reference, double entryLatitude, double entryLongitude) {
    double easting = 0.0;
    double northing = 0.0;
    if (!ReadGridReference(reference, easting, northing)) return false;
    double latitude = 0.0;
    double longitude = 0.0;
    GridToWgs84(easting, northing, latitude, longitude);
    const double north = (latitude - entryLatitude) * geo::kMetresPerDegree;
    const double east =
        (longitude - entryLongitude) * geo::kMetresPerDegree * std::cos(entryLatitude * std::numbers::pi / 180.0);
    return std::hypot(north, east) <= kGridReadBackTolerance;
}

// The grid reference of a WGS84 position as COORDStoOSREF writes it.
FixedText<20> ReferenceOf(float latitude, float longitude) {
    CoordinateSlot& slot = CoordinateSlots[ConversionSlot];
    slot.latitude = latitude;
    slot.longitude = longitude;
    WGS84toOSGB36(slot.latitude, slot.longitude, 0.0);
    LLtoCOORDS(ConversionSlot);
    return COORDStoOSREF(slot.easting, slot.northing);
}

// The entry's grid reference ("TQ 30268 79643"), or nothing when its position lies
// outside the lettered squares or beyond the projection's reach.
std::optional<std::string> GridReferenceOf(const PoiEntry& entry) {
    const FixedText<20> reference = ReferenceOf(entry.latitude, entry.longitude);
    if (reference.trimmed() == kInvalidOsReference) return std::nullopt;
    if (!InsideGridReach(entry.latitude, entry.longitude) &&
        !ReadsBackNear(reference.trimmed(), entry.latitude, entry.longitude)) {
        return std::nullopt;
    }
    return reference.str();
}

std::string GridRecord(const PoiEntry& entry) {
    const std::optional<std::string> reference = GridReferenceOf(entry);
    if (!reference) return LongLatRecord(entry, false);
    std::string line = *reference;
    line += ",\"";
    line += entry.name.trimmed();
    line += '"';
    return line;
}

}  // namespace

void ReadTomTomAscii() {
    ReadTextLines(LinePadding::None, [](std::string_view record) {
        // A CR left by a last line without its LF is a line end too.
        while (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        const std::string_view line = WithoutLeadingBlanks(record);
        if (record.empty() || (!line.empty() && line.front() == ';')) return true;
        return ReadRecord(record, line) == AfterRecord::GoOn;
    });
}

void WriteTomTomAscii() {
    OutputFile out;
    if (!out.open()) return;
    out.writeLine(";* Created by " + std::string(kVersionText) + " on " + CurrentDateText());
    if (AscCoordMode) {
        out.writeLine(";* WGS84 to OSGB36 transformation");
        out.writeLine(";* OSGB36 reference, \"Name\"");
    } else {
        out.writeLine(";* Longitude, Latitude, \"Name\" [, \"Comment\"]");
    }
    for (int i = 1; i <= PoiCount; ++i) {
        const PoiEntry& entry = Poi(i);
        out.writeLine(AscCoordMode ? GridRecord(entry) : LongLatRecord(entry, true));
    }
    out.writeLine(";* " + FormatWhole(PoiCount, 5) + " POI records written.");
    out.commit();
}

bool GridReferenceReadsBack(float latitude, float longitude) {
    const FixedText<20> reference = ReferenceOf(latitude, longitude);
    return reference.trimmed() != kInvalidOsReference && ReadsBackNear(reference.trimmed(), latitude, longitude);
}

bool InsideGridReach(float latitude, float longitude) {
    return latitude >= geo::kGridReachSouth && latitude <= geo::kGridReachNorth && longitude >= geo::kGridReachWest &&
           longitude <= geo::kGridReachEast;
}

}  // namespace wms
