#include "formats/format_table.hpp"

#include <array>

#include "formats/autoroute.hpp"
#include "formats/csv_columns.hpp"
#include "formats/gpi.hpp"
#include "formats/gpx.hpp"
#include "formats/kml.hpp"
#include "formats/mapsource.hpp"
#include "formats/marks.hpp"
#include "formats/overlay.hpp"
#include "formats/pushpins.hpp"
#include "formats/tomtom_ascii.hpp"
#include "formats/waypoints.hpp"

namespace wms {

namespace {

// Readers and writers, in the order the dialogs list them. Add a format here.
constexpr std::array<ReaderFormat, 10> kReaders = {{
    {"asc", "TomTom Text (*.asc)", ReadTomTomAscii},
    {"ov2", "TomTom Overlays (*.ov2)", ReadOverlay},
    {"mxf", "Maptech Marks (*.mxf)", ReadMarks},
    {"wpt", "Garmin Waypoints (*.wpt)", ReadWaypoints},
    {"psp", "Pocket Streets Pushpins (*.psp)", ReadPushpins},
    {"txt", "MapSource Text (*.txt)", ReadMapSourceText},
    {"gpx", "GPX (*.gpx)", ReadGpx},
    {"kml", "KML (*.kml)", ReadKml},
    {"csv", "CSV with a header line (*.csv)", ReadCsvColumns},
    {"gpi", "Garmin custom POIs (*.gpi)", ReadGpi},
}};

constexpr std::array<WriterFormat, 9> kWriters = {{
    {"ov2", "TomTom Overlay (*.ov2)", WriteOverlay, TextEncoding::CodePage, CommentsNotWritten, PlaceSymbolBitmap},
    {"mxf", "Maptech Marks (*.mxf)", WriteMarks},
    {"wpt", "Garmin Waypoints (*.wpt)", WriteWaypoints, TextEncoding::CodePage, CommentsNotWritten},
    {"asc", "TomTom ASCII (*.asc)", WriteTomTomAscii, TextEncoding::CodePage, AsciiWritesComments},
    {"csv", "AutoRoute (*.csv)", WriteAutoRouteCsv},
    {"tab", "AutoRoute Continental (*.tab)", WriteAutoRouteTab},
    {"gpx", "GPX (*.gpx)", WriteGpx, TextEncoding::Utf8},
    {"kml", "KML (*.kml)", WriteKml, TextEncoding::Utf8},
    {"gpi", "Garmin custom POIs (*.gpi)", WriteGpi, TextEncoding::Utf8},
}};

template <typename Format>
std::string FilterText(std::span<const Format> formats) {
    std::string filter;
    for (const auto& format : formats) {
        filter.append(format.description).append("|*.").append(format.extension).append("|");
    }
    return filter;
}

}  // namespace

std::span<const ReaderFormat> ReaderFormats() { return kReaders; }
std::span<const WriterFormat> WriterFormats() { return kWriters; }

const ReaderFormat* FindReader(std::string_view extension) {
    for (const auto& format : kReaders) {
        if (format.extension == extension && format.read != nullptr) return &format;
    }
    return nullptr;
}

const WriterFormat* FindWriter(std::string_view extension) {
    for (const auto& format : kWriters) {
        if (format.extension == extension && format.write != nullptr) return &format;
    }
    return nullptr;
}

std::string OpenFilterText() {
    // First, and so selected when the dialog opens: every readable kind at once.
    std::string patterns;
    for (const auto& format : ReaderFormats()) {
        if (!patterns.empty()) patterns += ';';
        patterns.append("*.").append(format.extension);
    }
    return "All POI files (" + patterns + ")|" + patterns + "|" + FilterText(ReaderFormats());
}
std::string SaveFilterText() { return FilterText(WriterFormats()); }

}  // namespace wms
