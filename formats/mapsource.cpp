#include "formats/mapsource.hpp"

#include <optional>
#include <string>

#include "core/file_io.hpp"
#include "core/number_read.hpp"
#include "core/state.hpp"
#include "formats/data_error_report.hpp"

namespace wms {

namespace {

constexpr std::string_view kWaypointKind = "Waypoint";
constexpr std::string_view kGridKind = "Grid";
constexpr std::string_view kSupportedGrid = "Lat/Lon hddd.ddddd";  // columns 6 to 23 of the grid line
constexpr std::size_t kIdentLength = 10;
constexpr std::size_t kNameLength = 39;

// A hemisphere letter followed by free-form decimal degrees ("N51.50000"). The
// letter `negative` gives a negative value, any other character a positive one.
std::optional<float> ReadHemisphereDegrees(std::string_view text, char negative) {
    return HemisphereValue(ReadFreeDecimal(text.substr(1)), text[0], negative);
}

// Reads one waypoint line into a new entry. Returns false when reading must stop
// (the table is full or the line is malformed); the entry then keeps what was read.
bool ReadWaypointLine(std::string_view record) {
    PoiEntry* entry = AddEntry();
    if (entry == nullptr) return false;
    // The fields are taken from the line without its padding (the same fields,
    // found without scanning the padding again for every field).
    const std::string_view fields = record.substr(0, record.find_last_not_of(' ') + 1);
    int position = 1;
    WordText field;
    NextTabField(fields, position, field);  // the record kind
    NextTabField(fields, position, field);
    entry->ident = field.view().substr(0, kIdentLength);
    NextTabField(fields, position, field);
    entry->name = field.view().substr(0, kNameLength);
    NextTabField(fields, position, field);  // not used

    // The position field: latitude, blanks, longitude.
    NextWord(fields, position, field);
    const auto latitude = ReadHemisphereDegrees(field.view(), 'S');
    if (!latitude) return ReportDataFormatError("Latitude value as Hddd.ddddd", record);
    entry->latitude = *latitude;
    NextTabField(fields, position, field);
    const auto longitude = ReadHemisphereDegrees(field.view(), 'W');
    if (!longitude) return ReportDataFormatError("Longitude value as Hddd.ddddd", record);
    entry->longitude = *longitude;

    // Altitude and proximity: the number before any unit, used as it is.
    NextTabField(fields, position, field);
    if (!field.isBlank()) {
        const auto altitude = ReadFreeWhole(field.view());
        if (!altitude) return ReportDataFormatError("Altitude as integer value", record);
        entry->altitude = *altitude;
    }
    NextTabField(fields, position, field);  // not used
    NextTabField(fields, position, field);
    if (!field.isBlank()) {
        const auto proximity = ReadFreeDecimal(field.view());
        const auto single = proximity ? ToSingle(*proximity) : std::nullopt;
        if (!single) return ReportDataFormatError("Proximity as decimal value", record);
        entry->proximity = *single;
    }
    return true;
}

}  // namespace

void NextTabField(std::string_view line, int& position, WordText& field) {
    CopyUntil(line, position, field, '\t');
    ++position;
}

void ReadMapSourceText() {
    ReadTextLines(LinePadding::ToBuffer, [](std::string_view record) {
        if (record.starts_with(kWaypointKind)) return ReadWaypointLine(record);
        if (record.starts_with(kGridKind) && record.substr(5, kSupportedGrid.size()) != kSupportedGrid) {
            DataErrorReport(DataErrorMode::Format, "Unsupported Coordinate system ", "Grid Lat/Lon hddd.ddddd", record);
            return false;
        }
        return true;  // every other line (header, datum, routes, lower-case kinds) is ignored
    });
}

}  // namespace wms
