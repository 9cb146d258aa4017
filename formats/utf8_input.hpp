#pragma once
// What the readers of the UTF-8 formats (GPX, KML, CSV) share: coordinates in
// decimal degrees with their valid ranges, entry texts held as UTF-8, and the
// log lines that say what a file held that the table does not take.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.hpp"
#include "core/state.hpp"

namespace wms {

enum class Axis { Longitude, Latitude };

// Decimal degrees (white space around them ignored) within the axis's range
// (-180 to 180, -90 to 90). Malformed text gives no value; outOfRange tells why.
std::optional<float> ReadDegrees(std::string_view text, Axis axis, bool& outOfRange);
// "Longitude value out of range" and "Valid range is -180 to 180", and so on.
std::string_view DegreesRangeMessage(Axis axis);
std::string_view DegreesRangeHint(Axis axis);

// A data error as a reader reports it.
struct DataErrorText {
    DataErrorMode mode;
    std::string message;
    std::string_view hint;
};

// Reads a coordinate in decimal degrees into value. When it cannot, it reports
// why through report(mode, message, hint): a value outside the axis's range as a
// range error, and text that is no number as the reader's own unreadable(),
// which is only called (and its message only made) when it is needed.
template <typename Coordinate, typename Report, typename Unreadable>
bool ReadDegrees(std::string_view text, Axis axis, Coordinate& value, Report&& report, Unreadable&& unreadable) {
    bool outOfRange = false;
    const std::optional<float> degrees = ReadDegrees(text, axis, outOfRange);
    if (degrees) {
        value = *degrees;
        return true;
    }
    if (outOfRange) {
        report(DataErrorMode::Range, DegreesRangeMessage(axis), DegreesRangeHint(axis));
    } else {
        const DataErrorText error = unreadable();
        report(error.mode, error.message, error.hint);
    }
    return false;
}

// Sets the entry's name and comment from UTF-8 texts, cut to their fields on a
// character boundary; returns whether either was cut.
bool SetUtf8Texts(PoiEntry& entry, std::string_view name, std::string_view comment);
// Sets a category or a symbol name (field, one of the entry's) from a UTF-8
// text with the blanks around it dropped, cut to kSharedTextLength bytes on a
// character boundary; returns whether it was cut.
bool SetSharedText(PoiTable& table, SharedText& field, std::string_view text);
// Gives the entries after position `after` that have no category the file's
// name without its extension, for the formats that hold none of their own: a
// file's name says what it holds (Speedcams.ov2). A name that is not UTF-8 is
// taken as the code page's.
void CategoriseByFileName(PoiTable& table, std::int32_t after, const std::string& path, const std::string& codePage);

// The years a date of the table holds: its two-digit years from 80 on are
// 19xx, the others 20xx.
inline constexpr int kFirstTableYear = 1980;
inline constexpr int kLastTableYear = kFirstTableYear + 99;

// What a reader met that the table cannot take as it is, in the order the log
// names them.
enum class InputLoss {
    RouteAndTrackPoints,       // points the format has but the table does not take
    WaypointsWithoutPosition,  // left out: nothing to put on a map
    PlacemarksWithoutPoint,
    RecordsWithoutPosition,
    TimesOutsideTableYears,    // left out of their entries
    TimesCutToSeconds,         // fractions of a second (or a leap second) dropped
    AltitudesRounded,          // decimals of a metre rounded away
    TextsCut,                  // an entry's name or comment cut to its field
    LabelsCut,                 // an entry's category or symbol name cut to its length
    kCount,
};

// Counts what a reader met that the table cannot take whole, and logs each
// count, one line each, once the file is read (noting the change with the Reporter).
class InputLosses {
public:
    void add(InputLoss loss) { ++counts_[static_cast<std::size_t>(loss)]; }
    void log(Reporter& reporter) const;

private:
    std::array<int, static_cast<std::size_t>(InputLoss::kCount)> counts_{};
};

}  // namespace wms
