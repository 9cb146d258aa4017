#include "formats/gpi.hpp"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/failure.hpp"
#include "core/file_io.hpp"
#include "core/state.hpp"
#include "core/text_encoding.hpp"
#include "formats/gpi_codec.hpp"
#include "formats/utf8_input.hpp"
#include "formats/write_rules.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

constexpr std::string_view kPartSeparator = "; ";

// ---------------------------------------------------------------- reading

void AddPart(std::string& text, std::string_view part) {
    if (part.empty()) return;
    if (!text.empty()) text += kPartSeparator;
    text += part;
}

// "label: a, b" of the parts given; nothing when all are empty.
std::string Labelled(std::string_view label, const std::vector<std::string_view>& parts) {
    std::string joined;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined += part;
    }
    return joined.empty() ? joined : std::string(label) + ": " + joined;
}

// A speed as the comment shows it: kilometres per hour to a tenth, "50 km/h".
std::string SpeedText(double metresPerSecond) {
    const double tenths = std::round(metresPerSecond * 36.0);
    std::string text = std::to_string(static_cast<long long>(tenths / 10));
    const long long fraction = static_cast<long long>(tenths) % 10;
    if (fraction != 0) text += "." + std::to_string(fraction);
    return text + " km/h";
}

// Whether a name's "@NN" suffix gives the speed, as a file holds it (in
// hundredths of a metre per second, rounded or cut off by the writer): then
// the name keeps it already.
bool NameGivesSpeed(std::string_view name, double speed) {
    for (gpi::SpeedUnit unit : {gpi::SpeedUnit::KilometresPerHour, gpi::SpeedUnit::MilesPerHour}) {
        const std::optional<double> named = gpi::SpeedOfName(name, unit);
        if (named && std::fabs(*named - speed) < 0.0101) return true;
    }
    return false;
}

// The comment of an entry read from a POI: the POI's comment, then what the
// table has no field for.
std::string EntryComment(const gpi::Poi& poi) {
    std::string comment = poi.comment;
    if (poi.description != poi.comment) AddPart(comment, poi.description);
    const gpi::Address& a = poi.address;
    const std::string street = a.houseNumber.empty() || a.street.empty() ? a.street + a.houseNumber
                                                                          : a.street + " " + a.houseNumber;
    const std::string town = a.postalCode.empty() || a.city.empty() ? a.postalCode + a.city
                                                                     : a.postalCode + " " + a.city;
    AddPart(comment, Labelled("Address", {street, town, a.state, a.country}));
    const gpi::Contact& c = poi.contact;
    AddPart(comment, Labelled("Phone", {c.phone, c.phone2}));
    AddPart(comment, Labelled("Fax", {c.fax}));
    AddPart(comment, Labelled("E-mail", {c.email}));
    AddPart(comment, Labelled("Web", {c.web}));
    if (poi.speed && !NameGivesSpeed(poi.name, *poi.speed)) AddPart(comment, "Speed: " + SpeedText(*poi.speed));
    return comment;
}

// The whole file: a POI file is read as one piece, its records pointing
// anywhere in it.
bool ReadWholeFile(InputFile& in, std::string& bytes) {
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = in.read(buffer, sizeof buffer);
        bytes.append(buffer, n);
        if (n < sizeof buffer) return !in.failed();
    }
}

void ReportMalformed(InputFile& in, const gpi::Error& error, std::size_t kept) {
    std::string text = "Malformed POI file:\r" + in.path() + "\r" + error.message;
    text += kept == 0 ? std::string("\rNo POI of it is kept.")
                      : "\rThe " + std::to_string(kept) + " POIs before it are kept.";
    in.reporter().ReportFailure(FailureKind::DataError, kIconExclamation, text, "Data Error");
}

// ---------------------------------------------------------------- writing

// Seconds since 1970 of the local clock now (or of a test's clock).
std::int64_t ClockSeconds() {
    std::tm now = LocalNow();
    now.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&now));
}

// Devices tell POI files apart by their creation time: no two files this
// process writes share one, even when written within one second.
std::int64_t NewCreationTime() {
    static std::atomic<std::int64_t> lastGiven{0};
    const std::int64_t now = ClockSeconds();
    std::int64_t last = lastGiven.load();
    std::int64_t given = now;
    do {
        given = now > last ? now : last + 1;
    } while (!lastGiven.compare_exchange_weak(last, given));
    return given;
}

// The output file's name without its folder and extension.
std::string FileTitle(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

void ReadGpi(InputFile& in, PoiTable& table, const ConverterSettings&, Reporter& reporter) {
    if (!in.open()) return;
    std::string bytes;
    if (!ReadWholeFile(in, bytes)) return;  // the read failure was reported
    if (bytes.empty()) return;              // an empty file holds no POI
    const gpi::Decoded decoded = gpi::Decode(bytes);
    const std::size_t kept = decoded.error ? decoded.settledPois : decoded.pois.size();

    InputLosses losses;
    for (std::size_t i = 0; i < kept; ++i) {
        const gpi::Poi& poi = decoded.pois[i];
        in.beginRecord();
        PoiEntry* entry = AddEntry(table, reporter);
        if (entry == nullptr) return;  // the storage limit was reported
        entry->latitude = poi.latitude;
        entry->longitude = poi.longitude;
        entry->textIsUtf8 = true;
        if (SetUtf8Texts(*entry, poi.name, EntryComment(poi))) losses.add(InputLoss::TextsCut);
        if (SetSharedText(table, entry->category, poi.category)) losses.add(InputLoss::LabelsCut);
        if (poi.proximity) entry->proximity = static_cast<float>(*poi.proximity);
        if (poi.bitmap) entry->symbol = *poi.bitmap;
    }
    if (decoded.error) {
        in.beginRecord();
        ReportMalformed(in, *decoded.error, kept);
        return;
    }
    losses.log(reporter);
    for (const std::string& change : decoded.changes) {
        reporter.log(change);
        reporter.noteAltered();
    }
}

void WriteGpi(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    if (!TablePositionsWritable(table, out)) return;
    const GpiOptionsType& gpiOptions = settings.GpiOptions;
    gpi::EncodeOptions options;
    // A POI file names its code page, and only the Windows code pages and
    // UTF-8 have names there: texts for any other are written in UTF-8, which
    // holds every character. (The converter refuses such a --codepage for a
    // .gpi output before reading anything.)
    const bool namedCodePage = gpi::CodePageCanBeNamed(settings.TextCodePage);
    options.codePage = namedCodePage ? settings.TextCodePage : std::string("UTF-8");
    options.creationTime = NewCreationTime();
    options.defaultCategory = gpiOptions.category.empty() ? FileTitle(out.path()) : gpiOptions.category;
    if (options.defaultCategory.empty()) options.defaultCategory = "POI";
    options.alerts = gpiOptions.alerts;
    if (settings.GarminOptions.proximity > 0.0f) options.defaultProximity = settings.GarminOptions.proximity;
    options.speedUnit = gpiOptions.speedInMiles ? gpi::SpeedUnit::MilesPerHour : gpi::SpeedUnit::KilometresPerHour;
    for (const GpiBitmapChoice& choice : gpiOptions.bitmaps) {
        gpi::BitmapOrError bitmap = gpi::BitmapFromBmp(choice.bmp);
        if (!bitmap.bitmap) {
            ReportOutputFailure(reporter, "Cannot save", out.path(), "An icon cannot be written: " + bitmap.error);
            return;
        }
        if (choice.category.empty()) {
            options.defaultBitmap = std::move(*bitmap.bitmap);
        } else {
            options.categoryBitmaps.push_back({choice.category, std::move(*bitmap.bitmap)});
        }
    }

    std::vector<gpi::Poi> pois;
    pois.reserve(static_cast<std::size_t>(table.PoiCount()));
    for (int i = 1; i <= table.PoiCount(); ++i) {
        const PoiEntry& entry = table.Poi(i);
        gpi::Poi poi;
        poi.latitude = entry.latitude;
        poi.longitude = entry.longitude;
        const Converted name = TextAsUtf8(NameOrIdent(entry), entry.textIsUtf8, settings.TextCodePage);
        const Converted comment = TextAsUtf8(entry.comment.trimmed(), entry.textIsUtf8, settings.TextCodePage);
        if (name.changed || comment.changed) ++reporter.WriterChanges.changedTextEntries;
        poi.name = name.text;
        poi.category = table.category(entry);
        poi.comment = comment.text;
        if (entry.proximity > 0.0f) poi.proximity = entry.proximity;
        pois.push_back(std::move(poi));
    }

    const gpi::Encoded encoded = gpi::Encode(pois, options);
    if (encoded.error) {
        ReportOutputFailure(reporter, "Cannot save", out.path(), *encoded.error);
        return;
    }
    if (!out.open()) return;
    out.write(encoded.bytes);
    if (!out.commit()) return;
    if (!namedCodePage) {
        reporter.log("Code page " + settings.TextCodePage + " has no number in a .gpi file: texts written in UTF-8");
        reporter.noteAltered();
    }
    for (const std::string& change : encoded.changes) {
        reporter.log(change);
        reporter.noteAltered();
    }
}

}  // namespace wms
