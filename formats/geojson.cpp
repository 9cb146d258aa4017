#include "formats/geojson.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.hpp"
#include "core/file_io.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "formats/data_error_report.hpp"
#include "formats/geojson_codec.hpp"
#include "formats/utf8_input.hpp"
#include "formats/write_rules.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

constexpr std::string_view kHint = R"({"type": "Feature", "geometry": {"type": "Point", "coordinates": [lon, lat]}})";
constexpr std::size_t kPiece = std::size_t{1} << 16;
// A record shown in a report is one line of the file, cut to this length.
constexpr std::size_t kShownRecord = 200;

// The text of a whole file, with room for the spare bytes the decoder reads
// past its end. Beyond a huge page it is held in huge pages where the system
// offers them: a file of many megabytes then costs a few page faults instead of
// one per 4 KiB, which on virtual machines cost more than reading the bytes.
class WholeText {
public:
    WholeText() = default;
    WholeText(const WholeText&) = delete;
    WholeText& operator=(const WholeText&) = delete;
    ~WholeText() { std::free(data_); }

    char* data() { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::string_view view() const { return {data_, size_}; }
    void setSize(std::size_t size) { size_ = size; }

    // Room for at least `wanted` bytes, the text kept; false when the memory
    // cannot be had.
    bool reserve(std::size_t wanted) {
        if (wanted <= capacity_) return true;
        constexpr std::size_t kHugePage = std::size_t{2} << 20;
        std::size_t capacity = std::max(wanted, capacity_ * 2);
        char* data = nullptr;
        if (capacity >= kHugePage) {
            capacity = (capacity + kHugePage - 1) / kHugePage * kHugePage;
            data = static_cast<char*>(std::aligned_alloc(kHugePage, capacity));
            if (data != nullptr) ::madvise(data, capacity, MADV_HUGEPAGE);  // a hint; ordinary pages work the same
        } else {
            data = static_cast<char*>(std::malloc(capacity));
        }
        if (data == nullptr) return false;
        if (size_ > 0) std::memcpy(data, data_, size_);
        std::free(data_);
        data_ = data;
        capacity_ = capacity;
        return true;
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

void ReportTooLarge(Reporter& reporter, std::string_view message) {
    DataErrorReport(reporter, DataErrorMode::Format, message, "split it into smaller files", "");
}

// The whole file as text. false when reading failed (reported) or the file is
// beyond the decoder's size limit or the memory at hand (reported as a data error).
bool ReadWhole(InputFile& in, WholeText& text) {
    if (!in.open()) return false;
    // A regular file's size is known: the text is read into place once, never
    // moved as it grows (a pipe grows it as it comes).
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(in.path(), error);
    const std::size_t expected = !error && size <= geojson::kMaxTextBytes ? static_cast<std::size_t>(size) : 0;
    for (;;) {
        if (!text.reserve(std::max(expected, text.size()) + kPiece + geojson::kPadding)) {
            ReportTooLarge(in.reporter(), "The file is larger than the memory at hand");
            return false;
        }
        const std::size_t got = in.readText(text.data() + text.size(), text.capacity() - geojson::kPadding - text.size());
        text.setSize(text.size() + got);
        if (in.failed()) return false;
        if (got == 0) break;
        if (text.size() > geojson::kMaxTextBytes) {
            ReportTooLarge(in.reporter(), "The file is larger than " + std::to_string(geojson::kMaxTextBytes >> 20) +
                                              " MiB, the most a GeoJSON file may hold");
            return false;
        }
    }
    return true;
}

// The line of text (1-based), as a report shows it.
std::string_view LineOf(std::string_view text, std::uint64_t line) {
    std::size_t start = 0;
    for (std::uint64_t n = 1; n < line; ++n) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
    std::string_view rest = text.substr(start);
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    return rest.substr(0, kShownRecord);
}

// The elevation as the table holds it, whole metres; false when it is beyond
// what the table holds.
bool TableAltitude(float elevation, std::int32_t& altitude, bool& rounded) {
    if (!(std::fabs(elevation) < static_cast<float>(std::numeric_limits<std::int32_t>::max()))) return false;
    const long whole = std::lround(elevation);
    altitude = static_cast<std::int32_t>(whole);
    rounded = static_cast<float>(whole) != elevation;
    return true;
}

}  // namespace

void ReadGeoJson(InputFile& in, PoiTable& table, const ConverterSettings&, Reporter& reporter) {
    WholeText text;
    if (!ReadWhole(in, text)) return;
    // A file of nothing but white space holds no points, as an empty file of any format.
    if (text.view().find_first_not_of(" \t\r\n") == std::string_view::npos) return;
    const std::size_t size = text.size();
    std::memset(text.data() + size, 0, geojson::kPadding);  // ReadWhole left room for it

    InputLosses losses;
    int elevationsLeftOut = 0;
    const geojson::Decoded decoded =
        geojson::DecodeEach(text.data(), size, size + geojson::kPadding, [&](const geojson::Point& point) {
            PoiEntry* entry = AddEntry(table, reporter);
            if (entry == nullptr) return false;  // the storage limit, reported
            entry->longitude = point.longitude;
            entry->latitude = point.latitude;
            if (point.elevation) {
                bool rounded = false;
                if (TableAltitude(*point.elevation, entry->altitude, rounded)) {
                    if (rounded) losses.add(InputLoss::AltitudesRounded);
                } else {
                    ++elevationsLeftOut;
                }
            }
            if (SetUtf8Texts(*entry, point.name, point.comment)) losses.add(InputLoss::TextsCut);
            bool labelCut = !point.category.empty() && SetSharedText(table, entry->category, point.category);
            if (!point.symbol.empty()) labelCut = SetSharedText(table, entry->symbolName, point.symbol) || labelCut;
            if (labelCut) losses.add(InputLoss::LabelsCut);
            return true;
        });
    if (decoded.error) {
        const geojson::Error& error = *decoded.error;
        in.setNumber(error.line);
        const std::string_view shown = text.view();
        DataErrorReport(reporter, DataErrorMode::Format, geojson::Describe(error),
                        kHint, LineOf(shown, error.line));
        return;
    }
    if (decoded.stopped) return;
    for (const std::string& change : decoded.changes) {
        reporter.log(change);
        reporter.noteAltered();
    }
    if (elevationsLeftOut > 0) {
        reporter.log(std::to_string(elevationsLeftOut) + " elevations beyond the table's range left out");
        reporter.noteAltered();
    }
    losses.log(reporter);
}

void WriteGeoJson(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    if (!TablePositionsWritable(table, out)) return;
    std::vector<geojson::Point> points;
    points.reserve(static_cast<std::size_t>(table.PoiCount()));
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& entry = table.Poi(i);
        geojson::Point& point = points.emplace_back();
        point.longitude = static_cast<float>(entry.longitude);
        point.latitude = static_cast<float>(entry.latitude);
        bool changed = false;
        if (entry.altitude != kUnsetAltitude) {
            point.elevation = static_cast<float>(entry.altitude);
            // Beyond 2^24 metres a float no longer holds every whole number.
            changed = static_cast<double>(*point.elevation) != static_cast<double>(entry.altitude);
        }
        // Where the name is blank the identifier stands in for it, as in the other UTF-8 formats.
        Converted name = entry.name.isBlank() ? TextAsUtf8(entry.ident.trimmed(), false, settings.TextCodePage)
                                              : TextAsUtf8(entry.name.trimmed(), entry.textIsUtf8, settings.TextCodePage);
        Converted comment = TextAsUtf8(entry.comment.trimmed(), entry.textIsUtf8, settings.TextCodePage);
        point.name = std::move(name.text);
        point.comment = std::move(comment.text);
        point.category = table.category(entry);
        point.symbol = table.symbolName(entry);
        if (name.changed || comment.changed || changed) ++reporter.WriterChanges.changedTextEntries;
    }
    geojson::Encoded encoded = geojson::Encode(points);
    if (encoded.error) {
        ReportUnwritableEntry(table, out, 1, *encoded.error);
        return;
    }
    if (!out.open()) return;
    out.write(encoded.text);
    if (!out.commit()) return;
    for (const std::string& change : encoded.changes) {
        reporter.log(change);
        reporter.noteAltered();
    }
}

}  // namespace wms
