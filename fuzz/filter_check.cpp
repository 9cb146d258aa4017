/*
 * Turns bytes into a table of entries and a few filter steps, runs the steps through the program's
 * filters and through a plain pass over a vector, and describes the first difference. The drawing
 * functions share one byte source that only moves forward, so adding or moving a draw changes what
 * the same bytes mean from there on. Entries are drawn before the steps, because box edges,
 * centres and tolerances are borrowed from them. On both sides each step works on what the step
 * before it left, and is compared before the next one runs.
 */
#include "fuzz/filter_check.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <numbers>
#include <string_view>
#include <utility>

#include "core/reporter.hpp"
#include "toolkit/text.hpp"

namespace wms::fuzz {

// The first byte becomes the highest, and bytes past the end count as 0: with only 01 and 02 left
// the result is 0x01020000.
std::uint32_t ByteSource::next32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t byte = at_ < bytes_.size() ? bytes_[at_++] : 0;
        value = value << 8 | byte;
    }
    return value;
}

std::uint32_t ByteSource::below(std::uint32_t bound) {
    if (bound <= 1) return 0;
    // Small choices cost one byte, larger ones four: below(3) on the byte 200 gives 2, while
    // below(1000) takes a whole 32-bit number.
    if (bound <= 256) {
        const std::uint32_t byte = at_ < bytes_.size() ? bytes_[at_++] : 0;
        return byte % bound;
    }
    return next32() % bound;
}

// The divisor is the largest 32-bit value, so both 0.0 and 1.0 can come out; a spent source gives
// 0.0.
double ByteSource::unit() { return next32() / 4294967295.0; }

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Names that compare equal or not when blanks around them and letter case are
// ignored; bytes above 127 and tabs are compared as they are.
constexpr std::array<std::string_view, 9> kNames = {"Cam", "cam", " CAM ", "Cam\t", "Fuel", "", "   ",
                                                     "Caf\xE9", "CAF\xC9"};

// Places where positions crowd or wrap: the poles, both sides of the 180
// meridian, the crossing of the equator and the prime meridian, Britain.
struct Place {
    double latitude, longitude;
};
constexpr std::array<Place, 6> kPlaces = {{{90, 0}, {-90, 0}, {0, 180}, {10, -180}, {0, 0}, {51.5, -0.12}}};

// A position as a reader stores it: rounded to single precision as the text
// formats read it, or to whole 1e-5 degree units as an overlay holds it.
double AsStored(ByteSource& source, double value) {
    if (source.below(2) == 0) return static_cast<float>(value);
    return std::nearbyint(value * 100000.0) / 100000.0;
}

// A latitude held within -90 to 90 (over the pole it comes down the other side)
// and a longitude within -180 to 180.
double Latitude(ByteSource& source, double value) {
    // The fold turns 100 into 80 and -100 into -80. The callers overshoot a pole by 30 degrees at
    // most, half of the widest spread, so one fold is enough.
    if (value > 90) value = 180 - value;
    if (value < -90) value = -180 - value;
    return std::clamp(AsStored(source, value), -90.0, 90.0);
}
double Longitude(ByteSource& source, double value) {
    // The remainder goes to the nearest whole turn, so 190 becomes -170, while 180 and -180 both
    // stay as they are and the two ways of writing that meridian are kept apart.
    value = std::remainder(value, 360.0);
    return std::clamp(AsStored(source, value), -180.0, 180.0);
}

// Degrees of spread around a centre: from a metre to a continent.
double Spread(ByteSource& source) {
    static constexpr double kSpreads[] = {1e-5, 1e-4, 5e-4, 3e-3, 0.05, 2.0, 60.0};
    return kSpreads[source.below(std::size(kSpreads))];
}

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// One coordinate that is not finite takes the whole position away: the plain dedupe then keeps the
// entry, while the box and the circle drop it.
bool HasPosition(const PoiEntry& entry) { return std::isfinite(entry.latitude) && std::isfinite(entry.longitude); }

// The name as the filters compare it: without blanks around it, A to Z as a to z.
std::string LooseName(const PoiEntry& entry) { return LowerCase(Trim(entry.name.view(), " \t\r\n\v\f")); }

// The distance that an entry's position, or a special place, gives for a
// tolerance: exactly the distance between two entries now and then, so that
// positions right at the tolerance are tried.
double RandomMetres(ByteSource& source, const std::vector<PoiEntry>& entries) {
    static constexpr double kMetres[] = {0.0, 0.5, 5.0, 50.0, 400.0, 5000.0, 1e6, 3e7};
    if (entries.size() >= 2 && source.below(3) == 0) {
        const PoiEntry& a = entries[source.below(static_cast<std::uint32_t>(entries.size()))];
        const PoiEntry& b = entries[source.below(static_cast<std::uint32_t>(entries.size()))];
        if (HasPosition(a) && HasPosition(b)) {
            const double d = GreatCircleMetres(a.latitude, a.longitude, b.latitude, b.longitude);
            // The plain dedupe also drops at a distance equal to the tolerance, so d takes in this
            // distance and the next double below it does not. A distance of 0 stays 0 either way.
            return source.below(2) == 0 ? d : std::nextafter(d, 0.0);
        }
    }
    return kMetres[source.below(std::size(kMetres))];
}

// A latitude or longitude for an edge of a box or a centre: an entry's own now
// and then, so that entries on the edges are tried.
double RandomLatitude(ByteSource& source, const std::vector<PoiEntry>& entries) {
    if (!entries.empty() && source.below(2) == 0) {
        const double value = entries[source.below(static_cast<std::uint32_t>(entries.size()))].latitude;
        if (std::isfinite(value)) return value;
    }
    const Place& place = kPlaces[source.below(kPlaces.size())];
    return Latitude(source, place.latitude + (source.unit() - 0.5) * Spread(source));
}
double RandomLongitude(ByteSource& source, const std::vector<PoiEntry>& entries) {
    if (!entries.empty() && source.below(2) == 0) {
        const double value = entries[source.below(static_cast<std::uint32_t>(entries.size()))].longitude;
        if (std::isfinite(value)) return value;
    }
    if (source.below(8) == 0) return source.below(2) == 0 ? 180.0 : -180.0;
    const Place& place = kPlaces[source.below(kPlaces.size())];
    return Longitude(source, place.longitude + (source.unit() - 0.5) * Spread(source));
}

// ---------------------------------------------------------------- the plain pass

std::vector<PoiEntry> PlainDedupe(const std::vector<PoiEntry>& entries, double metres, bool anyName) {
    constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
    std::vector<PoiEntry> kept;
    std::vector<std::string> keptNames;
    for (const PoiEntry& entry : entries) {
        const std::string name = LooseName(entry);
        bool duplicate = false;
        // Without a position the loop never starts, so the entry is kept whatever its name;
        // otherwise it ends at the first match.
        for (std::size_t k = 0; k < kept.size() && HasPosition(entry) && !duplicate; ++k) {
            const PoiEntry& other = kept[k];
            if (!HasPosition(other) || (!anyName && keptNames[k] != name)) continue;
            // Two points are at least their difference of latitude apart; the metre
            // to spare covers rounding, so this only skips the far ones sooner.
            const double apart = std::abs(double{entry.latitude} - double{other.latitude}) * kRadiansPerDegree *
                                 kEarthMeanRadiusMetres;
            if (apart > metres + 1.0) continue;
            duplicate = GreatCircleMetres(entry.latitude, entry.longitude, other.latitude, other.longitude) <= metres;
        }
        if (duplicate) continue;
        kept.push_back(entry);
        keptNames.push_back(name);
    }
    return kept;
}

bool PlainInBox(const PoiEntry& entry, const GeoBox& box) {
    // The edges count as inside. The position test comes first, because a latitude that is not a
    // number would pass both comparisons.
    if (!HasPosition(entry) || entry.latitude < box.south || entry.latitude > box.north) return false;
    // All meridians meet at a pole, so only the latitude, already tested, decides there.
    if (std::abs(entry.latitude) == 90.0f) return true;
    // The box from WEST eastwards to EAST, taken past 180 when it crosses there;
    // the longitude is tried as it is and one turn either way.
    const double west = box.west;
    // From 170 to -170 the box runs from 170 to 190, and an entry at -175 gets in as 185.
    const double east = box.east >= box.west ? double{box.east} : double{box.east} + 360.0;
    // This also lets 180 and -180 match: an entry at 180 is inside a box from -180 to -170 by way
    // of the turn of -360.
    for (const double turn : {-360.0, 0.0, 360.0}) {
        const double longitude = double{entry.longitude} + turn;
        if (longitude >= west && longitude <= east) return true;
    }
    return false;
}

// Within the radius of the point taken as a double or as a float.
bool PlainWithin(const PoiEntry& entry, const GeoCircle& circle) {
    if (!HasPosition(entry)) return false;
    const auto within = [&](double latitude, double longitude) {
        return GreatCircleMetres(latitude, longitude, entry.latitude, entry.longitude) <= circle.metres;
    };
    // The two readings agree for a centre such as 51.5, which a float holds exactly, and differ
    // slightly for -0.12; an entry near the circle's edge passes if either reading takes it in.
    return within(circle.latitude, circle.longitude) ||
           within(static_cast<float>(circle.latitude), static_cast<float>(circle.longitude));
}

std::vector<PoiEntry> PlainSort(std::vector<PoiEntry> entries, SortKey key) {
    std::vector<std::pair<std::string, std::size_t>> names;  // with the entries' places, so equal names keep their order
    if (key == SortKey::kName) {
        for (std::size_t i = 0; i < entries.size(); ++i) names.emplace_back(LooseName(entries[i]), i);
        // Only the names are compared, byte by byte, and the stable sort leaves equal ones in
        // table order.
        std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<PoiEntry> sorted;
        for (const auto& name : names) sorted.push_back(entries[name.second]);
        return sorted;
    }
    const auto value = [key](const PoiEntry& e) { return key == SortKey::kLatitude ? e.latitude : e.longitude; };
    // Finite values by value; the others after them, in their order.
    std::stable_sort(entries.begin(), entries.end(), [&](const PoiEntry& a, const PoiEntry& b) {
        // A plain < with a value that is not a number breaks the ordering that std::stable_sort
        // requires. Here all values that are not finite count as equal to each other, so minus
        // infinity also goes to the end, not the front.
        const bool aFinite = std::isfinite(value(a)), bFinite = std::isfinite(value(b));
        if (aFinite != bFinite) return aFinite;
        return aFinite && value(a) < value(b);
    });
    return entries;
}

std::vector<PoiEntry> PlainPass(const std::vector<PoiEntry>& entries, const FilterStep& step) {
    std::vector<PoiEntry> kept;
    switch (step.kind) {
        case FilterKind::kDedupe: return PlainDedupe(entries, step.metres, step.anyName);
        case FilterKind::kBox:
            std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept),
                         [&](const PoiEntry& e) { return PlainInBox(e, step.box); });
            return kept;
        case FilterKind::kWithin:
            std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept),
                         [&](const PoiEntry& e) { return PlainWithin(e, step.circle); });
            return kept;
        case FilterKind::kSort: return PlainSort(entries, step.key);
    }
    return kept;
}

// The program's filter on the table; returns how many entries it says it kept.
std::size_t RunOnTable(PoiTable& table, const FilterStep& step) {
    switch (step.kind) {
        case FilterKind::kDedupe: return DropDuplicates(table, step.metres, step.anyName);
        case FilterKind::kBox: return KeepInBox(table, step.box);
        case FilterKind::kWithin: return KeepWithin(table, step.circle);
        // No count is taken from SortEntries, so the table's own is returned; an entry lost in
        // sorting shows up only in the comparison with the plain pass.
        case FilterKind::kSort: SortEntries(table, step.key); return static_cast<std::size_t>(table.PoiCount());
    }
    return 0;
}

std::string EntryText(const PoiEntry& entry) {
    char position[64];
    std::snprintf(position, sizeof position, "%.17g, %.17g", entry.latitude, entry.longitude);
    return "\"" + entry.comment.str() + "\" (" + position + ", \"" + entry.name.str() + "\")";
}

}  // namespace

bool SameEntry(const PoiEntry& a, const PoiEntry& b) {
    return a.ident == b.ident && SameBits(a.longitude, b.longitude) && SameBits(a.latitude, b.latitude) &&
           a.date == b.date && a.time == b.time && a.altitude == b.altitude && a.name == b.name &&
           a.comment == b.comment && SameBits(a.proximity, b.proximity) && a.symbol == b.symbol &&
           a.textIsUtf8 == b.textIsUtf8;
}

std::vector<std::size_t> BlockEdgeSizes() {
    const std::size_t first = PoiTable::kFirstBlockEntries;
    // The size at which the first block and one block of kBlockEntries are full. With 4 and 16 for
    // the two constants the sizes would be 0, 1, 2, 3, 4, 5, 8, 19, 20 and 21.
    const std::size_t large = first + PoiTable::kBlockEntries;
    return {0, 1, 2, first - 1, first, first + 1, 2 * first, large - 1, large, large + 1};
}

std::vector<PoiEntry> RandomEntries(ByteSource& source, std::size_t count) {
    std::vector<PoiEntry> entries(count);
    std::array<Place, 4> centres{};
    for (Place& centre : centres) {
        if (source.below(2) == 0) {
            centre = kPlaces[source.below(kPlaces.size())];
        } else {
            centre = {source.unit() * 180.0 - 90.0, source.unit() * 360.0 - 180.0};
        }
    }
    const double spread = Spread(source);
    for (std::size_t i = 0; i < count; ++i) {
        PoiEntry& entry = entries[i];
        const std::uint32_t kind = source.below(16);
        // The first entry has none to copy and falls through to the clusters. On a copy the name,
        // comment, altitude and symbol are replaced below, so only the position is sure to repeat.
        // Once the bytes run out every kind is 0, and the remaining entries repeat the position of
        // the first.
        if (kind == 0 && i > 0) {
            entry = entries[source.below(static_cast<std::uint32_t>(i))];  // the same point again
        } else if (kind == 1) {
            const double odd[] = {kNaN, kInfinity, -kInfinity};
            entry.latitude = source.below(2) == 0 ? odd[source.below(3)] : 0.0;
            // Exactly one of the two is odd: an odd latitude, not a number included, is unequal to
            // 0.0 and leaves the longitude at 0.
            entry.longitude = entry.latitude == 0.0 ? odd[source.below(3)] : 0.0;
        } else if (kind == 2) {
            entry.latitude = source.below(2) == 0 ? 90.0 : -90.0;
            entry.longitude = Longitude(source, source.unit() * 360.0 - 180.0);
        } else if (kind == 3) {
            entry.latitude = Latitude(source, source.unit() * 180.0 - 90.0);
            entry.longitude = source.below(2) == 0 ? 180.0 : -180.0;
        } else {
            const Place& centre = centres[source.below(centres.size())];
            entry.latitude = Latitude(source, centre.latitude + (source.unit() - 0.5) * spread);
            const double stretch = std::abs(centre.latitude) > 89 ? 1e4 : 1.0;  // around a pole, every meridian
            entry.longitude = Longitude(source, centre.longitude + (source.unit() - 0.5) * spread * stretch);
        }
        entry.name = kNames[source.below(kNames.size())];
        entry.comment = "entry " + std::to_string(i + 1);  // tells equal entries apart
        entry.altitude = static_cast<std::int32_t>(i);
        entry.symbol = static_cast<std::int32_t>(source.below(1000));
    }
    return entries;
}

FilterStep RandomStep(ByteSource& source, const std::vector<PoiEntry>& entries, FilterKind kind) {
    FilterStep step;
    step.kind = kind;
    switch (kind) {
        case FilterKind::kDedupe:
            step.metres = RandomMetres(source, entries);
            step.anyName = source.below(2) == 0;
            break;
        case FilterKind::kBox: {
            double south = RandomLatitude(source, entries), north = RandomLatitude(source, entries);
            // Only the latitudes are put in order. West may be greater than east, which means a
            // box across the 180 meridian.
            if (south > north) std::swap(south, north);
            step.box = {south, RandomLongitude(source, entries), north, RandomLongitude(source, entries)};
            break;
        }
        case FilterKind::kWithin:
            step.circle = {RandomLatitude(source, entries), RandomLongitude(source, entries), 0.0};
            step.circle.metres = RandomMetres(source, entries);
            if (!entries.empty() && source.below(3) == 0) {
                // Exactly as far as one entry is: that entry lies on the circle.
                const PoiEntry& on = entries[source.below(static_cast<std::uint32_t>(entries.size()))];
                if (HasPosition(on)) {
                    // The arguments stand in the same order as in PlainWithin, so the plain pass
                    // computes the same distance again and the entry passes its <=. If the entry
                    // has no position, the radius from RandomMetres stays.
                    step.circle.metres =
                        GreatCircleMetres(step.circle.latitude, step.circle.longitude, on.latitude, on.longitude);
                }
            }
            break;
        case FilterKind::kSort:
            step.key = static_cast<SortKey>(source.below(3));
            break;
    }
    return step;
}

std::vector<FilterStep> RandomSteps(ByteSource& source, const std::vector<PoiEntry>& entries) {
    std::vector<FilterStep> steps;
    const std::uint32_t count = 1 + source.below(3);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Every step draws on the starting entries, so an edge may come from an entry that an
        // earlier step has dropped. The cast needs kFilterKinds to match the enumerators.
        steps.push_back(RandomStep(source, entries, static_cast<FilterKind>(source.below(kFilterKinds))));
    }
    return steps;
}

std::string Describe(const FilterStep& step) {
    const auto number = [](double value) {
        char text[40];
        std::snprintf(text, sizeof text, "%.9g", value);
        return std::string(text);
    };
    switch (step.kind) {
        case FilterKind::kDedupe:
            return "--dedupe " + number(step.metres) + (step.anyName ? " --dedupe-any-name" : "");
        case FilterKind::kBox:
            return "--bbox " + number(step.box.south) + "," + number(step.box.west) + "," + number(step.box.north) +
                   "," + number(step.box.east);
        case FilterKind::kWithin:
            return "--within " + number(step.circle.latitude) + "," + number(step.circle.longitude) + "," +
                   number(step.circle.metres / 1000.0);
        case FilterKind::kSort:
            return std::string("--sort ") + (step.key == SortKey::kName ? "name" : step.key == SortKey::kLatitude ? "lat" : "lon");
    }
    return "";
}

std::string CheckFilters(const std::vector<PoiEntry>& entries, const std::vector<FilterStep>& steps) {
    PoiTable table;
    SilentReporter reporter;
    table.setCapacity(std::max<std::int32_t>(table.capacity(), static_cast<std::int32_t>(entries.size())));
    for (const PoiEntry& entry : entries) *AddEntry(table, reporter) = entry;
    std::vector<PoiEntry> expected = entries;
    std::string done = std::to_string(entries.size()) + " entries";
    for (const FilterStep& step : steps) {
        done += ", " + Describe(step);
        expected = PlainPass(expected, step);
        const std::size_t kept = RunOnTable(table, step);
        // Checked before the loop, which reads the table up to kept: a count that is too high
        // would ask for entries the table does not hold.
        if (kept != static_cast<std::size_t>(table.PoiCount())) {
            return done + ": the filter says it kept " + std::to_string(kept) + " but the table holds " +
                   std::to_string(table.PoiCount());
        }
        // Going to the longer of the two lists shows surplus and missing entries alike: with 3
        // kept and 2 expected, position 3 holds an entry where nothing is expected.
        for (std::size_t i = 0; i < std::max(kept, expected.size()); ++i) {
            const std::string held = i < kept ? EntryText(table.Poi(static_cast<int>(i + 1))) : "nothing";
            const std::string wanted = i < expected.size() ? EntryText(expected[i]) : "nothing";
            // The texts show only comment, position and name, so SameEntry looks at the other
            // fields. It runs only when the texts are equal, and since an entry's text begins with
            // a quote it never equals "nothing", so expected[i] exists there.
            if (held != wanted || (i < kept && !SameEntry(table.Poi(static_cast<int>(i + 1)), expected[i]))) {
                return done + ": " + std::to_string(kept) + " entries kept, expected " +
                       std::to_string(expected.size()) + "; position " + std::to_string(i + 1) + " holds " + held +
                       ", expected " + wanted;
            }
        }
    }
    return "";
}

std::string CheckFiltersOnBytes(std::span<const std::uint8_t> bytes, std::size_t maxEntries) {
    ByteSource source(bytes);
    std::size_t count = 0;
    const std::vector<std::size_t> edges = BlockEdgeSizes();
    if (source.below(4) == 0) {
        // With a small maxEntries the larger edge sizes all become maxEntries. An empty input gets
        // a size of 0 here, followed by a single dedupe with a tolerance of 0 under any name.
        count = std::min(maxEntries, edges[source.below(static_cast<std::uint32_t>(edges.size()))]);
    } else {
        count = source.below(static_cast<std::uint32_t>(maxEntries + 1));
    }
    const std::vector<PoiEntry> entries = RandomEntries(source, count);
    return CheckFilters(entries, RandomSteps(source, entries));
}

}  // namespace wms::fuzz
