#include "formats/write_rules.hpp"

#include <charconv>
#include <cmath>

#include "core/file_io.hpp"
#include "core/state.hpp"

namespace wms {

namespace {

constexpr char kFirstPrintable = ' ';

bool WithinRange(double value, double limit) { return std::fabs(value) <= limit; }  // false for NaN

// The value as briefly as it reads back exactly ("95", "1e+39", "nan").
std::string ShownValue(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

std::string WrittenText(std::string_view text, Enclosure enclosure) {
    std::string written(text);
    for (char& c : written) {
        if (static_cast<unsigned char>(c) < static_cast<unsigned char>(kFirstPrintable)) {
            c = ' ';
        } else if (c == '"' && enclosure == Enclosure::DoubleQuotes) {
            c = '\'';
        }
    }
    return written;
}

void ReportUnwritableEntry(int position, std::string_view what) {
    std::string reason = "Entry " + std::to_string(position) + " \"" + std::string(Poi(position).name.trimmed()) +
                         "\": " + std::string(what) + "\rNothing was written.";
    ReportOutputFailure("Cannot save", OutputFileName.str(), reason);
}

bool TablePositionsWritable() {
    for (int i = 1; i <= PoiCount; ++i) {
        const PoiEntry& entry = Poi(i);
        if (!WithinRange(entry.longitude, 180.0f)) {
            ReportUnwritableEntry(i, "longitude " + ShownValue(entry.longitude) + " is outside -180 to 180.");
            return false;
        }
        if (!WithinRange(entry.latitude, 90.0f)) {
            ReportUnwritableEntry(i, "latitude " + ShownValue(entry.latitude) + " is outside -90 to 90.");
            return false;
        }
    }
    return true;
}

}  // namespace wms
