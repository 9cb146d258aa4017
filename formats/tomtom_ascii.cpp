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
#include "formats/text_cuts.hpp"
#include "formats/write_rules.hpp"
#include "geo/angle.hpp"
#include "geo/constants.hpp"
#include "geo/grid_ref.hpp"
#include "geo/transform.hpp"
#include "toolkit/toolkit.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

// The correct form shown with every format error of a record.
constexpr std::string_view kRecordFormatHint = "Longitude, Latitude, \"Name\"";
// A field cut out of a line (a position or a grid reference) keeps at most this much.
constexpr std::size_t kFieldLength = 128;

// ------------------------------------------------------------ text pieces

bool IsCapitalLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The text up to the next double quote, or all of it when there is none.
std::string_view UpToQuote(std::string_view text) { return text.substr(0, text.find('"')); }

// ------------------------------------------------------------ grid positions

// The WGS84 latitude and longitude of a grid point; nothing when the inverse
// projection cannot reach it (never for a point of the lettered squares).
std::optional<LatLon> GridToWgs84(GridPoint grid) {
    const GridSearch search = COORDStoLL(grid);
    if (search.outcome != SearchOutcome::converged) return std::nullopt;
    return OSGB36toWGS84(search.position);
}

// The grid point of a WGS84 position as the writer finds it.
GridPoint WgsToGrid(double latitude, double longitude) {
    return LLtoCOORDS(WGS84toOSGB36({latitude, longitude}, 0.0));
}

// How far inside its metre square the writer must find a stored position, both
// ways, in metres. The writer's arithmetic is the same as the reader's, but the
// choice must not hang on its last bits: another compiler or optimisation level,
// a processor that fuses a multiply and an add, or another maths library may
// change those, and a point a hair inside the square would then be written as
// the next square, one metre on at every trip.
constexpr double kSquareMargin = 0.001;

// Whether the writer finds a position in the metre square with the south-west
// corner (east, north), whole metres, at least kSquareMargin from its sides.
bool InSquare(double latitude, double longitude, double east, double north) {
    const GridPoint grid = WgsToGrid(latitude, longitude);
    // Written so that a NaN fails the test too.
    const auto inside = [](double value, double corner) {
        return value - corner >= kSquareMargin && value - corner <= 1.0 - kSquareMargin;
    };
    return inside(grid.easting, east) && inside(grid.northing, north);
}

// Moves a WGS84 position until the writer finds it at the grid point (easting,
// northing), to well within a centimetre: the inverse projection's search stops
// within a metre. Each pass moves it by the distance still missing, as that search does.
void MoveOnto(double easting, double northing, double& latitude, double& longitude) {
    constexpr int kPasses = 8;
    constexpr double kClose = 0.001;  // metres
    constexpr double kDegreesPerMetre = 1.0 / geo::kMetresPerDegree;
    for (int pass = 0; pass < kPasses; ++pass) {
        const GridPoint grid = WgsToGrid(latitude, longitude);
        const double dE = easting - grid.easting;
        const double dN = northing - grid.northing;
        if (!(std::fabs(dE) + std::fabs(dN) >= kClose)) return;  // also ends a NaN search
        latitude += dN * kDegreesPerMetre;
        longitude += dE * kDegreesPerMetre / std::cos(latitude * std::numbers::pi / 180.0);
    }
}

// The stored position of a grid reference. A reference names the metre square
// with the south-west corner (east, north); the reader's position of that corner
// is found by a search that stops within a metre. Outside its square, the
// position would be written as the next square, and every further round trip
// would move it one metre on. So a corner that does not lie clearly inside
// (kSquareMargin) is replaced by the square's centre, taken to within a
// millimetre: the point then comes back as the same reference on every trip.
void StoreGridPosition(double east, double north, double latitude, double longitude, PoiEntry& entry) {
    if (!InSquare(latitude, longitude, east, north)) {
        constexpr double kToCentre = 0.5;  // metres
        MoveOnto(east + kToCentre, north + kToCentre, latitude, longitude);
    }
    entry.latitude = latitude;
    entry.longitude = longitude;
}

// ------------------------------------------------------------ reader

enum class AfterRecord { GoOn, StopReading };

// Reads the name part: a quoted name, optionally a comma and a quoted or unquoted
// comment; or, without an opening quote, the whole text as the name. A missing
// closing quote lets the name (or comment) run to the end of the line. Returns
// whether every quoted text was closed.
bool ReadNamePart(std::string_view rest, PoiEntry& entry, TextCuts& cuts) {
    rest = Trim(rest);
    if (rest.empty() || rest.front() != '"') {
        cuts.set(entry.name, rest, CutText::NameOrComment);
        return true;
    }
    rest.remove_prefix(1);
    const std::size_t close = rest.find('"');
    cuts.set(entry.name, rest.substr(0, close), CutText::NameOrComment);  // "" gives a blank name
    if (close == std::string_view::npos) return false;

    rest = TrimLeft(rest.substr(close + 1));
    if (rest.empty() || rest.front() != ',') return true;
    rest = TrimLeft(rest.substr(1));
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        cuts.set(entry.comment, UpToQuote(rest), CutText::NameOrComment);
        return rest.find('"') != std::string_view::npos;
    }
    cuts.set(entry.comment, rest, CutText::NameOrComment);
    return true;
}

// Reads one longitude or latitude field into value. A value out of range is
// reported and not stored, and the record goes on; any other error stops reading.
AfterRecord ReadAngle(Reporter& reporter, std::string_view field, Axis axis, double& value, std::string_view record) {
    const AngleParseResult result = ParseAngleField(field, axis);
    if (result.status == AngleParseStatus::ok) {
        value = result.value;
        return AfterRecord::GoOn;
    }
    DataErrorReport(reporter, *result.reportMode, result.message, result.hint, record);
    return result.status == AngleParseStatus::valueOutOfRange ? AfterRecord::GoOn : AfterRecord::StopReading;
}

// Reads an upper-cased grid reference field into the entry's WGS84 position. A
// reference the inverse projection could not reach would be refused like one that
// does not read; every reference that reads lies in the lettered squares, which
// it always reaches.
AfterRecord ReadGridPosition(Reporter& reporter, std::string_view field, PoiEntry& entry) {
    const std::optional<GridPoint> grid = OSREFtoCOORDS(field);
    const std::optional<LatLon> position = grid ? GridToWgs84(*grid) : std::nullopt;
    if (!position) {
        std::string text(TrimRight(field));
        text += "\rInvalid OS reference -\rneeds 2 letters and an even number of digits";
        reporter.ReportFailure(FailureKind::DataError, kIconExclamation, text, "Error");
        return AfterRecord::StopReading;
    }
    StoreGridPosition(grid->easting, grid->northing, position->latitude, position->longitude, entry);
    return AfterRecord::GoOn;
}

// Reads one record line (line: without its leading blanks; record: as read, for
// the reports) into a new entry. lineEnded is false for a last line that stops at
// the end of the file: an unclosed quote there means the file was cut inside it.
AfterRecord ReadRecord(PoiTable& table, Reporter& reporter, std::string_view record, std::string_view line,
                       bool lineEnded, TextCuts& cuts) {
    PoiEntry* entry = AddEntry(table, reporter);
    if (entry == nullptr) return AfterRecord::StopReading;

    std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) {
        DataErrorReport(reporter, DataErrorMode::Format, "No comma separators", kRecordFormatHint, record);
        return AfterRecord::StopReading;
    }
    std::string field(line.substr(0, std::min(comma, kFieldLength)));
    std::string_view rest = line.substr(comma + 1);
    UpperCase(field);

    if (!field.empty() && IsCapitalLetter(field.front())) {
        if (ReadGridPosition(reporter, field, *entry) == AfterRecord::StopReading) return AfterRecord::StopReading;
    } else {
        if (ReadAngle(reporter, field, Axis::Longitude, entry->longitude, record) == AfterRecord::StopReading) {
            return AfterRecord::StopReading;
        }
        comma = rest.find(',');
        if (comma == std::string_view::npos) {
            DataErrorReport(reporter, DataErrorMode::Format, "Comma missing", kRecordFormatHint, record);
            return AfterRecord::StopReading;
        }
        const std::string_view latitudeField = rest.substr(0, std::min(comma, kFieldLength));
        rest.remove_prefix(comma + 1);
        if (ReadAngle(reporter, latitudeField, Axis::Latitude, entry->latitude, record) == AfterRecord::StopReading) {
            return AfterRecord::StopReading;
        }
    }

    if (TrimLeft(rest).empty()) {
        // The entry stays counted, with a blank name.
        DataErrorReport(reporter, DataErrorMode::Format, "Name missing", kRecordFormatHint, record);
        return AfterRecord::GoOn;
    }
    const bool closed = ReadNamePart(rest, *entry, cuts);
    cuts.endEntry();
    if (!closed && !lineEnded) {
        DataErrorReport(reporter, DataErrorMode::Format, "File ends inside a record", kRecordFormatHint, record);
        return AfterRecord::StopReading;
    }
    return AfterRecord::GoOn;
}

// ------------------------------------------------------------ writer

std::string LongLatRecord(const PoiEntry& entry, bool withComment, EntryChanges& changes) {
    std::string line = FormatDegrees(entry.longitude);
    line += ',';
    line += FormatDegrees(entry.latitude);
    line += ", \"";
    line += WrittenText(NameOrIdent(entry), Enclosure::DoubleQuotes, changes);
    line += '"';
    if (withComment && !entry.comment.isBlank()) {
        line += ", \"";
        line += WrittenText(entry.comment.trimmed(), Enclosure::DoubleQuotes, changes);
        line += '"';
    }
    return line;
}

// Whether the grid position reads back to within this of the entry, metres.
constexpr double kGridReadBackTolerance = 10.0;

// Whether the reference, read back as the reader reads it, lies near the position.
bool ReadsBackNear(const FixedText<20>& reference, double entryLatitude, double entryLongitude) {
    const std::optional<GridPoint> grid = OSREFtoCOORDS(reference.trimmed());
    const std::optional<LatLon> position = grid ? GridToWgs84(*grid) : std::nullopt;
    if (!position) return false;
    const double north = (position->latitude - entryLatitude) * geo::kMetresPerDegree;
    const double east = (position->longitude - entryLongitude) * geo::kMetresPerDegree *
                        std::cos(entryLatitude * std::numbers::pi / 180.0);
    return std::hypot(north, east) <= kGridReadBackTolerance;
}

// The grid reference of a WGS84 position as COORDStoOSREF writes it; nothing
// outside the lettered squares.
std::optional<FixedText<20>> ReferenceOf(double latitude, double longitude) {
    return COORDStoOSREF(WgsToGrid(latitude, longitude));
}

// The entry's grid reference ("TQ 30268 79643"), or nothing when its position lies
// outside the lettered squares or beyond the projection's reach.
std::optional<std::string> GridReferenceOf(const PoiEntry& entry) {
    const std::optional<FixedText<20>> reference = ReferenceOf(entry.latitude, entry.longitude);
    if (!reference) return std::nullopt;
    if (!InsideGridReach(entry.latitude, entry.longitude) &&
        !ReadsBackNear(*reference, entry.latitude, entry.longitude)) {
        return std::nullopt;
    }
    return reference->str();
}

std::string GridRecord(const PoiEntry& entry, EntryChanges& changes) {
    const std::optional<std::string> reference = GridReferenceOf(entry);
    if (!reference) return LongLatRecord(entry, false, changes);
    std::string line = *reference;
    line += ",\"";
    line += WrittenText(NameOrIdent(entry), Enclosure::DoubleQuotes, changes);
    line += '"';
    return line;
}

}  // namespace

void ReadTomTomAscii(InputFile& in, PoiTable& table, const ConverterSettings&, Reporter& reporter) {
    TextCuts cuts;
    ReadTextLines(in, [&](std::string_view record, const InputFile& file) {
        const std::string_view line = TrimLeft(record);
        if (!line.empty() && line.front() == ';') return true;
        return ReadRecord(table, reporter, record, line, file.lineEnded(), cuts) == AfterRecord::GoOn;
    });
    cuts.log(reporter);
}

void WriteTomTomAscii(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    if (!TablePositionsWritable(table, out)) return;
    if (!out.open()) return;
    out.writeLine(";* Created by " + std::string(kVersionText) + " on " + CurrentDateText());
    if (settings.AscCoordMode) {
        out.writeLine(";* WGS84 to OSGB36 transformation");
        out.writeLine(";* OSGB36 reference, \"Name\"");
    } else {
        out.writeLine(";* Longitude, Latitude, \"Name\" [, \"Comment\"]");
    }
    const bool commentsWritten = AsciiWritesComments(settings);
    PoiEntry scratch;
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& entry = CodePageEntry(table.Poi(i), scratch, settings, commentsWritten, reporter);
        EntryChanges changes;
        out.writeLine(settings.AscCoordMode ? GridRecord(entry, changes) : LongLatRecord(entry, true, changes));
        CountWriterChanges(reporter, changes);
    }
    out.writeLine(";* " + FormatWholeAtLeast(table.PoiCount(), 5) + " POI records written.");
    out.commit();
}

bool AsciiWritesComments(const ConverterSettings& settings) { return !settings.AscCoordMode; }

bool GridReferenceReadsBack(double latitude, double longitude) {
    const std::optional<FixedText<20>> reference = ReferenceOf(latitude, longitude);
    return reference && ReadsBackNear(*reference, latitude, longitude);
}

bool InsideGridReach(double latitude, double longitude) {
    return latitude >= geo::kGridReachSouth && latitude <= geo::kGridReachNorth && longitude >= geo::kGridReachWest &&
           longitude <= geo::kGridReachEast;
}

}  // namespace wms
