/*
 * Holds the fixed lists of readable and writable formats and answers every lookup on them, by
 * extension, by path or by format name. The path lookups reduce a path to its lower-case extension
 * and try that whole, then by its first three letters; the name lookups try format names before
 * extensions. Both lists go through the same templates, and the first matching row wins, so row
 * order settles ties as well as the order in the dialogs. The filter texts for the dialogs are
 * built from the same rows.
 */
#include "formats/format_table.hpp"

#include <array>

#include "toolkit/text.hpp"

#include "formats/autoroute.hpp"
#include "formats/csv_columns.hpp"
#include "formats/geojson.hpp"
#include "formats/gpi.hpp"
#include "formats/gpx.hpp"
#include "formats/kml.hpp"
#include "formats/kmz.hpp"
#include "formats/mapsource.hpp"
#include "formats/marks.hpp"
#include "formats/overlay.hpp"
#include "formats/poi_loader.hpp"
#include "formats/pushpins.hpp"
#include "formats/tomtom_ascii.hpp"
#include "formats/waypoints.hpp"

namespace wms {

namespace {

// Readers and writers, in the order the dialogs list them. Add a format here.
constexpr std::array<ReaderFormat, 12> kReaders = {{
    {"tomtom-asc", "asc", "TomTom Text (*.asc)", ReadTomTomAscii, {}, false, true},
    {"tomtom-ov2", "ov2", "TomTom Overlays (*.ov2)", ReadOverlay, {}, false, true},
    {"maptech", "mxf", "Maptech Marks (*.mxf)", ReadMarks, {}, false, true},
    {"garmin-wpt", "wpt", "Garmin Waypoints (*.wpt)", ReadWaypoints, {}, false, true},
    {"pushpins", "psp", "Pocket Streets Pushpins (*.psp)", ReadPushpins, {}, false, true},
    {"mapsource", "txt", "MapSource Text (*.txt)", ReadMapSourceText},
    {"gpx", "gpx", "GPX (*.gpx)", ReadGpx},
    {"kml", "kml", "KML (*.kml)", ReadKml},
    {"csv", "csv", "CSV or POI-Loader CSV (*.csv)", ReadCsvColumns},
    {"kmz", "kmz", "KMZ (*.kmz)", ReadKmz},
    {"geojson", "geojson", "GeoJSON (*.geojson;*.json)", ReadGeoJson, "json"},
    {"garmin-gpi", "gpi", "Garmin custom POIs (*.gpi)", ReadGpi},
}};

// Two rows claim "csv": autoroute answers to the extension, while poi-loader sets byNameOnly and
// is reached by its name. Fields are filled by position, so a row that needs a late one must spell
// out those before it, as poi-loader does with nullptr and {}.
constexpr std::array<WriterFormat, 12> kWriters = {{
    {"tomtom-ov2", "ov2", "TomTom Overlay (*.ov2)", WriteOverlay, TextEncoding::CodePage, CommentsNotWritten,
     PlaceSymbolBitmap},
    {"maptech", "mxf", "Maptech Marks (*.mxf)", WriteMarks},
    {"garmin-wpt", "wpt", "Garmin Waypoints (*.wpt)", WriteWaypoints, TextEncoding::CodePage, CommentsNotWritten},
    {"tomtom-asc", "asc", "TomTom ASCII (*.asc)", WriteTomTomAscii, TextEncoding::CodePage, AsciiWritesComments},
    {"autoroute", "csv", "AutoRoute (*.csv)", WriteAutoRouteCsv},
    {"autoroute-tab", "tab", "AutoRoute Continental (*.tab)", WriteAutoRouteTab},
    {"gpx", "gpx", "GPX (*.gpx)", WriteGpx, TextEncoding::Utf8},
    {"kml", "kml", "KML (*.kml)", WriteKml, TextEncoding::Utf8},
    {"kmz", "kmz", "KMZ (*.kmz)", WriteKmz, TextEncoding::Utf8},
    {"geojson", "geojson", "GeoJSON (*.geojson;*.json)", WriteGeoJson, TextEncoding::Utf8, CommentsWritten, nullptr,
     "json"},
    {"garmin-gpi", "gpi", "Garmin custom POIs (*.gpi)", WriteGpi, TextEncoding::Utf8},
    {"poi-loader", "csv", "POI-Loader CSV (*.csv)", WritePoiLoaderCsv, TextEncoding::CodePage, CommentsWritten, nullptr,
     {}, true},
}};

// The patterns of a format's extensions: "*.geojson;*.json".
template <typename Format>
std::string PatternsOf(const Format& format) {
    std::string patterns;
    for (std::string_view extension : ExtensionsOf(format)) {
        if (!patterns.empty()) patterns += ';';
        patterns.append("*.").append(extension);
    }
    return patterns;
}

// An exact comparison: the extension must come in lower case and without its dot. A byNameOnly
// format matches nothing here, not even its own extension.
template <typename Format>
bool HasExtension(const Format& format, std::string_view extension) {
    if (format.byNameOnly) return false;
    for (std::string_view known : ExtensionsOf(format)) {
        if (known == extension) return true;
    }
    return false;
}

// The format an extension selects: whole first, then (for the three-letter
// extensions only) by its first three letters.
template <typename Format>
const Format* FindForExtension(std::span<const Format> formats, std::string_view extension) {
    for (const auto& format : formats) {
        if (HasExtension(format, extension)) return &format;
    }
    // Three letters or fewer were already compared whole, so cutting them could find nothing new.
    if (extension.size() <= 3) return nullptr;
    const std::string_view shortened = extension.substr(0, 3);
    for (const auto& format : formats) {
        // "kmlx" is cut to "kml" and finds KML; "geojsonl" becomes "geo" and finds nothing.
        if (format.extension.size() == 3 && HasExtension(format, shortened)) return &format;
    }
    return nullptr;
}

template <typename Format>
const Format* FindForName(std::span<const Format> formats, std::string_view name) {
    const std::string wanted = LowerCase(name);
    for (const auto& format : formats) {
        if (format.name == wanted) return &format;
    }
    // Runs only after no name matched in the whole list, so a name beats another format's
    // extension. Among the writers "csv" is no name and lands here on autoroute; "json" finds
    // geojson.
    for (const auto& format : formats) {
        if (HasExtension(format, wanted)) return &format;
    }
    return nullptr;
}

template <typename Format>
std::string FilterText(std::span<const Format> formats) {
    std::string filter;
    for (const auto& format : formats) {
        if (format.byNameOnly) continue;  // the dialogs choose by extension
        // Each entry ends in "|", as in "GPX (*.gpx)|*.gpx|", so entries can be joined without a
        // separator.
        filter.append(format.description).append("|").append(PatternsOf(format)).append("|");
    }
    return filter;
}

}  // namespace

// The arrays last for the whole run, so the spans, and the row pointers the lookups return, stay
// valid.
std::span<const ReaderFormat> ReaderFormats() { return kReaders; }
std::span<const WriterFormat> WriterFormats() { return kWriters; }

// Unlike FindReaderForPath this does not fall back to three letters: "ov21" gives nullptr.
const ReaderFormat* FindReader(std::string_view extension) {
    for (const auto& format : kReaders) {
        if (HasExtension(format, extension)) return &format;
    }
    return nullptr;
}

const WriterFormat* FindWriter(std::string_view extension) {
    for (const auto& format : kWriters) {
        if (HasExtension(format, extension)) return &format;
    }
    return nullptr;
}

// The results are views into the caller's text and must not outlive it.
std::vector<std::string_view> ExtensionsOf(std::string_view extension, std::string_view moreExtensions) {
    std::vector<std::string_view> extensions{extension};
    while (!moreExtensions.empty()) {
        const std::size_t blank = moreExtensions.find(' ');
        const std::string_view one = moreExtensions.substr(0, blank);
        // Doubled or leading blanks give empty pieces, which are dropped.
        if (!one.empty()) extensions.push_back(one);
        // The test for npos is needed: npos + 1 wraps to 0, which would keep the whole text and
        // loop forever.
        moreExtensions = blank == std::string_view::npos ? std::string_view() : moreExtensions.substr(blank + 1);
    }
    return extensions;
}

std::string PathExtension(std::string_view path) {
    // Only the file's own name counts: a dot in a folder name is no extension.
    const std::string_view trimmed = TrimRight(path);
    const std::size_t nameStart = trimmed.find_last_of("/\\") + 1;  // 0 without a folder
    const std::size_t dot = trimmed.rfind('.');
    // In "maps.old/poi" the last dot is at 4 and the name starts at 9, so there is no extension.
    if (dot == std::string_view::npos || dot < nameStart) return {};
    return LowerCase(trimmed.substr(dot + 1));
}

const ReaderFormat* FindReaderForPath(std::string_view path) {
    // The temporary extension string lives until the call returns, and the result points into the
    // table, not into that string.
    return FindForExtension(ReaderFormats(), PathExtension(path));
}
const WriterFormat* FindWriterForPath(std::string_view path) {
    return FindForExtension(WriterFormats(), PathExtension(path));
}
const ReaderFormat* FindReaderByName(std::string_view name) { return FindForName(ReaderFormats(), name); }
const WriterFormat* FindWriterByName(std::string_view name) { return FindForName(WriterFormats(), name); }

std::string OpenFilterText() {
    // First, and so selected when the dialog opens: every readable kind at once.
    std::string patterns;
    for (const auto& format : ReaderFormats()) {
        if (format.byNameOnly) continue;
        if (!patterns.empty()) patterns += ';';
        patterns += PatternsOf(format);
    }
    // The patterns appear twice, once in the label shown and once as the filter itself.
    return "All POI files (" + patterns + ")|" + patterns + "|" + FilterText(ReaderFormats());
}
std::string SaveFilterText() { return FilterText(WriterFormats()); }

}  // namespace wms
