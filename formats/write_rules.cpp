#include "formats/write_rules.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "core/failure.hpp"
#include "core/state.hpp"
#include "toolkit/text.hpp"

namespace wms {

WriterChangeCounts WriterChanges;

namespace {

constexpr char kFirstPrintable = ' ';

bool WithinRange(double value, double limit) { return std::fabs(value) <= limit; }  // false for NaN

// The value as briefly as it reads back exactly ("95", "1e+39", "nan").
std::string ShownValue(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The texts out-of-range coordinates were read from, by coordinate and stored
// value. Two different texts read as the same value leave none (neither is
// shown). Past kMostValuesAsRead values no more are kept, so that a file of
// millions of such values costs no more memory than a few.
constexpr std::size_t kMostValuesAsRead = 1000;
constexpr std::size_t kLongestValueAsRead = 40;

std::uint64_t ValueKey(Coordinate coordinate, float value) {
    return (std::uint64_t{coordinate == Coordinate::Latitude} << 32) | std::bit_cast<std::uint32_t>(value);
}

std::unordered_map<std::uint64_t, std::string> g_valuesAsRead;

// The coordinate as its input gave it where that is known, else as stored.
std::string ValueAsRead(Coordinate coordinate, float value) {
    const auto found = g_valuesAsRead.find(ValueKey(coordinate, value));
    if (found != g_valuesAsRead.end() && !found->second.empty()) return found->second;
    return ShownValue(value);
}

}  // namespace

void CountWriterChanges(const EntryChanges& changes) {
    if (changes.replaced) ++WriterChanges.replacedEntries;
    if (changes.cut) ++WriterChanges.cutEntries;
}

std::string WrittenText(std::string_view text, Enclosure enclosure, EntryChanges& changes) {
    std::string written(text);
    for (char& c : written) {
        if (static_cast<unsigned char>(c) < static_cast<unsigned char>(kFirstPrintable)) {
            c = ' ';
            changes.replaced = true;
        } else if (c == '"' && enclosure == Enclosure::DoubleQuotes) {
            c = '\'';
            changes.replaced = true;
        }
    }
    return written;
}

std::string_view NameOrIdent(const PoiEntry& entry) {
    return entry.name.isBlank() ? entry.ident.trimmed() : entry.name.trimmed();
}

void ReportUnwritableEntry(int position, std::string_view what) {
    const std::string text = "Cannot save " + OutputFileName.str() + "\rEntry " + std::to_string(position) + " \"" +
                             std::string(Poi(position).name.trimmed()) + "\": " + std::string(what) +
                             "\rNothing was written.";
    ReportFailure(FailureKind::UnwritableEntry, kIconExclamation, text, "Data Error");
}

bool TablePositionsWritable() {
    for (int i = 1; i <= PoiCount; ++i) {
        const PoiEntry& entry = Poi(i);
        if (!WithinRange(entry.longitude, 180.0f)) {
            ReportUnwritableEntry(i, "longitude " + ValueAsRead(Coordinate::Longitude, entry.longitude) +
                                         " is outside -180 to 180.");
            return false;
        }
        if (!WithinRange(entry.latitude, 90.0f)) {
            ReportUnwritableEntry(i, "latitude " + ValueAsRead(Coordinate::Latitude, entry.latitude) +
                                         " is outside -90 to 90.");
            return false;
        }
    }
    return true;
}

void NoteCoordinateAsRead(Coordinate coordinate, float value, std::string_view text) {
    if (WithinRange(value, coordinate == Coordinate::Longitude ? 180.0f : 90.0f)) return;
    const std::uint64_t key = ValueKey(coordinate, value);
    text = Trim(text);
    if (text.size() > kLongestValueAsRead) text = {};  // not shown: the stored value is
    const auto found = g_valuesAsRead.find(key);
    if (found != g_valuesAsRead.end()) {
        if (found->second != text) found->second.clear();
        return;
    }
    if (g_valuesAsRead.size() < kMostValuesAsRead) g_valuesAsRead.emplace(key, text);
}

void ForgetCoordinatesAsRead() { g_valuesAsRead.clear(); }

std::size_t CoordinatesAsReadCount() { return g_valuesAsRead.size(); }

}  // namespace wms
