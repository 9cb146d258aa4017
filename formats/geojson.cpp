#include "formats/geojson.hpp"

#include <cmath>
#include <cstdint>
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

// The whole file as text, followed by the spare bytes the decoder reads past
// its end. false when reading failed (reported) or the file is beyond the
// decoder's size limit (reported as a data error).
bool ReadWhole(InputFile& in, std::string& text) {
    if (!in.open()) return false;
    // A regular file's size is known: the text is read into place once, never
    // moved as it grows (a pipe grows it as it comes).
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(in.path(), error);
    if (!error && size <= geojson::kMaxTextBytes) text.reserve(static_cast<std::size_t>(size) + kPiece + geojson::kPadding);
    for (;;) {
        const std::size_t size = text.size();
        text.resize(size + kPiece);
        const std::size_t got = in.readText(text.data() + size, kPiece);
        text.resize(size + got);
        if (in.failed()) return false;
        if (got == 0) break;
        if (text.size() > geojson::kMaxTextBytes) {
            DataErrorReport(in.reporter(), DataErrorMode::Format,
                            "The file is larger than " + std::to_string(geojson::kMaxTextBytes >> 20) +
                                " MiB, the most a GeoJSON file may hold",
                            "split it into smaller files", "");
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
    std::string text;
    if (!ReadWhole(in, text)) return;
    // A file of nothing but white space holds no points, as an empty file of any format.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;
    const std::size_t size = text.size();
    text.resize(size + geojson::kPadding);

    InputLosses losses;
    int elevationsLeftOut = 0;
    const geojson::Decoded decoded =
        geojson::DecodeEach(text.data(), size, text.size(), [&](const geojson::Point& point) {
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
        const std::string_view shown(text.data(), size);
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
