#include "core/filters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/number_read.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// ---------------------------------------------------------------- positions

// A position as a point of the unit sphere. Distances are measured between these
// points, which have no seam at the 180 meridian and no crowding at the poles.
struct UnitVector {
    double x, y, z;
};

UnitVector ToUnitVector(double latitude, double longitude) {
    const double phi = latitude * kRadiansPerDegree;
    const double lambda = longitude * kRadiansPerDegree;
    const double c = std::cos(phi);
    return {c * std::cos(lambda), c * std::sin(lambda), std::sin(phi)};
}

double ChordLength(const UnitVector& a, const UnitVector& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The great-circle distance whose chord is `chord` on the unit sphere.
double MetresOfChord(double chord) { return 2.0 * kEarthMeanRadiusMetres * std::asin(std::min(1.0, chord / 2.0)); }

double MetresBetween(const UnitVector& a, const UnitVector& b) { return MetresOfChord(ChordLength(a, b)); }

bool HasPosition(const PoiEntry& entry) { return std::isfinite(entry.latitude) && std::isfinite(entry.longitude); }

UnitVector PositionOf(const PoiEntry& entry) { return ToUnitVector(entry.latitude, entry.longitude); }

// ---------------------------------------------------------------- names

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

unsigned char FoldCase(char c) { return static_cast<unsigned char>(AsciiLower(c)); }

// The name without leading and trailing blanks. The padding of a name field
// is passed over eight bytes at a time: most of a field is padding.
std::string_view NameKey(const PoiEntry& entry) {
    const std::string_view name = entry.name.view();
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
    std::size_t last = name.size();
    while (last >= 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + last - 8, 8);
        if (word != kEightBlanks) break;
        last -= 8;
    }
    std::size_t first = 0;
    while (first < last && IsBlankByte(name[first])) ++first;
    while (last > first && IsBlankByte(name[last - 1])) --last;
    return name.substr(first, last - first);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

// FNV-1a of the case-folded name: names that compare equal hash equal.
std::uint64_t NameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) hash = (hash ^ FoldCase(c)) * 1099511628211ull;
    return hash;
}

// ---------------------------------------------------------------- the table

// The entry at 0-based index of the table (position index + 1), through the
// table's own access: its blocks are not one array.
PoiEntry& Entry(PoiTable& table, std::size_t index) { return table.at(index); }

std::size_t TableSize(const PoiTable& table) { return static_cast<std::size_t>(table.PoiCount()); }

// Cuts the table after its first `kept` entries and returns `kept`.
std::size_t CutTable(PoiTable& table, std::size_t kept) {
    table.setPoiCount(static_cast<std::int32_t>(kept));
    return kept;
}

// Moves the entries for which keep(entry) is true to the front, in order, and
// cuts the table after them. keep sees each entry once, in order.
template <typename Keep>
std::size_t KeepIf(PoiTable& table, Keep keep) {
    const std::size_t count = TableSize(table);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        PoiEntry& entry = Entry(table, i);
        if (!keep(entry)) continue;
        if (kept != i) Entry(table, kept) = entry;
        ++kept;
    }
    return CutTable(table, kept);
}

// Puts the entry now at index order[i] at index i, for every i. Each entry moves
// once, along its cycle of the permutation, while the first entry of the cycle
// waits in a spare: no copy of the table is made. order is used up (an index
// done holds itself).
void Rearrange(PoiTable& table, std::vector<std::uint32_t>& order) {
    for (std::uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        const PoiEntry spare = Entry(table, start);
        std::uint32_t to = start;
        for (;;) {
            const std::uint32_t from = order[to];
            order[to] = to;
            if (from == start) {
                Entry(table, to) = spare;
                break;
            }
            Entry(table, to) = Entry(table, from);
            to = from;
        }
    }
}

// ---------------------------------------------------------------- duplicates

// The cells of a grid over the space around the unit sphere. A cell is four
// times as wide as the reach of the tolerance, so the points within reach of a
// point lie in at most two cells along each axis, and in one alone when the point
// is not near the cell's sides: at most eight cells to look in and on average
// about three and a half, wherever the point is, the poles and the 180 meridian
// included.
class CellGrid {
public:
    explicit CellGrid(double reach) : reach_(reach), width_(4.0 * reach) {}

    std::int64_t cellOf(double coordinate) const { return static_cast<std::int64_t>(std::floor(coordinate / width_)); }
    // The first and last cell along one axis that points within reach of the
    // coordinate can lie in (the same cell or two neighbours).
    std::array<std::int64_t, 2> span(double coordinate) const {
        return {cellOf(coordinate - reach_), cellOf(coordinate + reach_)};
    }

private:
    double reach_;
    double width_;
};

// Mixes a cell and a name hash into one key. Different cells or names that meet
// in one key only cost comparisons: every candidate is checked in full.
std::uint64_t CellKey(std::int64_t x, std::int64_t y, std::int64_t z, std::uint64_t nameHash) {
    std::uint64_t key = nameHash;
    for (const std::int64_t part : {x, y, z}) {
        key ^= static_cast<std::uint64_t>(part) + 0x9E3779B97F4A7C15ull + (key << 6) + (key >> 2);
    }
    // The finaliser of SplitMix64, so that the low bits select a slot well.
    key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
    key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
    return key ^ (key >> 31);
}

// The entries kept so far, chained per key: an open-addressing map from a key to
// the last kept entry with that key, and each kept entry's link to the one before.
// A slot holds the key's high half only (the low bits chose the slot): two keys
// that meet in one slot only cost comparisons.
class KeptIndex {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct Kept {
        UnitVector position;
        std::uint32_t entry;  // position of the kept entry in the run
        std::uint32_t next;   // the kept entry before it with the same key, or kNone
    };

    explicit KeptIndex(std::size_t capacity) {
        std::size_t slots = 16;
        while (slots < 2 * capacity) slots *= 2;
        slots_.assign(slots, Slot{0, kNone});
        mask_ = slots - 1;
        kept_.reserve(capacity);
    }

    // The last kept entry with this key, or kNone.
    std::uint32_t first(std::uint64_t key) const {
        const auto tag = static_cast<std::uint32_t>(key >> 32);
        for (std::size_t i = key & mask_;; i = (i + 1) & mask_) {
            if (slots_[i].head == kNone) return kNone;
            if (slots_[i].tag == tag) return slots_[i].head;
        }
    }
    const Kept& operator[](std::uint32_t k) const { return kept_[k]; }
    // Asks for the slot of a key to be brought into the cache.
    void prefetch(std::uint64_t key) const { __builtin_prefetch(&slots_[key & mask_]); }

    void add(std::uint64_t key, const UnitVector& position, std::uint32_t entry) {
        const auto tag = static_cast<std::uint32_t>(key >> 32);
        std::size_t i = key & mask_;
        while (slots_[i].head != kNone && slots_[i].tag != tag) i = (i + 1) & mask_;
        kept_.push_back({position, entry, slots_[i].head});
        slots_[i] = {tag, static_cast<std::uint32_t>(kept_.size() - 1)};
    }

private:
    struct Slot {
        std::uint32_t tag;
        std::uint32_t head;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::vector<Kept> kept_;
};

}  // namespace

double GreatCircleMetres(double latitude1, double longitude1, double latitude2, double longitude2) {
    return MetresBetween(ToUnitVector(latitude1, longitude1), ToUnitVector(latitude2, longitude2));
}

std::size_t DropDuplicates(PoiTable& table, double metres, bool anyName) {
    const std::size_t count = TableSize(table);
    static_assert(kMaxPoiCapacity < KeptIndex::kNone, "every entry has a 32-bit index");
    // Points within `metres` of each other are within this chord of each other
    // on the unit sphere. The reach adds room for rounding in the vectors (and
    // stays above 0, so that a tolerance of 0 still finds equal positions).
    const double halfAngle = std::min(metres / (2.0 * kEarthMeanRadiusMetres), std::numbers::pi / 2.0);
    const double reach = 2.0 * std::sin(halfAngle) * (1.0 + 1e-9) + 1e-12;
    const CellGrid grid(reach);
    KeptIndex index(count);

    // What an entry is looked up by: its point, name and the keys of the cells
    // to look in. Found a few entries ahead, so that the slots of those keys
    // are fetched from memory while the entries before are compared.
    struct Lookup {
        bool hasPosition = false;
        UnitVector point{};
        std::string_view name;
        std::uint64_t ownKey = 0;
        std::array<std::uint64_t, 8> keys{};
        std::size_t keyCount = 0;
    };
    const auto prepare = [&](const PoiEntry& entry, Lookup& lookup) {
        lookup.hasPosition = HasPosition(entry);
        if (!lookup.hasPosition) return;
        lookup.point = PositionOf(entry);
        lookup.name = anyName ? std::string_view{} : NameKey(entry);
        const std::uint64_t nameHash = anyName ? 0 : NameHash(lookup.name);
        const UnitVector& p = lookup.point;
        lookup.ownKey = CellKey(grid.cellOf(p.x), grid.cellOf(p.y), grid.cellOf(p.z), nameHash);
        const auto xs = grid.span(p.x), ys = grid.span(p.y), zs = grid.span(p.z);
        lookup.keyCount = 0;
        for (std::int64_t x = xs[0]; x <= xs[1]; ++x) {
            for (std::int64_t y = ys[0]; y <= ys[1]; ++y) {
                for (std::int64_t z = zs[0]; z <= zs[1]; ++z) {
                    const std::uint64_t key = CellKey(x, y, z, nameHash);
                    lookup.keys[lookup.keyCount++] = key;
                    index.prefetch(key);
                }
            }
        }
    };
    const auto isDuplicate = [&](const Lookup& lookup) {
        for (std::size_t i = 0; i < lookup.keyCount; ++i) {
            for (std::uint32_t k = index.first(lookup.keys[i]); k != KeptIndex::kNone; k = index[k].next) {
                const KeptIndex::Kept& other = index[k];
                if (MetresBetween(lookup.point, other.position) <= metres &&
                    (anyName || SameName(lookup.name, NameKey(Entry(table, other.entry))))) {
                    return true;
                }
            }
        }
        return false;
    };

    // Entries at and after the one being decided have not been moved yet, so
    // the lookups prepared ahead still see them where they were.
    constexpr std::size_t kAhead = 16;
    std::array<Lookup, kAhead> ahead;
    for (std::size_t i = 0; i < std::min(kAhead, count); ++i) prepare(Entry(table, i), ahead[i]);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Lookup lookup = ahead[i % kAhead];
        if (i + kAhead < count) prepare(Entry(table, i + kAhead), ahead[i % kAhead]);
        if (lookup.hasPosition && isDuplicate(lookup)) continue;
        if (lookup.hasPosition) index.add(lookup.ownKey, lookup.point, static_cast<std::uint32_t>(kept));
        if (kept != i) Entry(table, kept) = Entry(table, i);
        ++kept;
    }
    return CutTable(table, kept);
}

std::size_t KeepInBox(PoiTable& table, const GeoBox& box) {
    // Longitudes are compared as the distance east of WEST, so that a box across
    // the 180 meridian and a longitude written as -180 or 180 need no cases.
    const auto eastOfWest = [&box](double longitude) {
        const double degrees = std::fmod(longitude - box.west, 360.0);
        return degrees < 0 ? degrees + 360.0 : degrees;
    };
    const double width = box.east >= box.west ? box.east - box.west : box.east - box.west + 360.0;
    return KeepIf(table, [&](const PoiEntry& entry) {
        if (!HasPosition(entry)) return false;
        if (!(entry.latitude >= box.south && entry.latitude <= box.north)) return false;
        // A pole lies on every meridian.
        return width >= 360.0 || std::abs(entry.latitude) == 90.0 || eastOfWest(entry.longitude) <= width;
    });
}

std::size_t KeepWithin(PoiTable& table, const GeoCircle& circle) {
    const UnitVector centre = ToUnitVector(circle.latitude, circle.longitude);
    const UnitVector rounded = ToUnitVector(static_cast<float>(circle.latitude), static_cast<float>(circle.longitude));
    const bool oneCentre = centre.x == rounded.x && centre.y == rounded.y && centre.z == rounded.z;
    return KeepIf(table, [&](const PoiEntry& entry) {
        if (!HasPosition(entry)) return false;
        const UnitVector point = PositionOf(entry);
        return MetresBetween(centre, point) <= circle.metres ||
               (!oneCentre && MetresBetween(rounded, point) <= circle.metres);
    });
}

std::size_t KeepCategories(PoiTable& table, const std::vector<std::string>& names) {
    // Each name's number in this table, once: an entry is then kept by its number alone.
    std::vector<SharedText> wanted;
    for (const std::string& name : names) {
        if (!name.empty()) wanted.push_back(table.share(name));
    }
    return KeepIf(table, [&wanted](const PoiEntry& entry) {
        return std::find(wanted.begin(), wanted.end(), entry.category) != wanted.end();
    });
}

void SortEntries(PoiTable& table, SortKey key) {
    const std::size_t count = TableSize(table);
    static_assert(kMaxPoiCapacity <= UINT32_MAX, "every entry has a 32-bit index");
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;

    if (key == SortKey::kName) {
        // The names, case-folded once, side by side in one block: the sort then
        // compares plain bytes that lie close together. Name i is folded[starts[i]]
        // up to folded[starts[i + 1]].
        static_assert(std::uint64_t{kMaxPoiCapacity} * decltype(PoiEntry::name)::kLength <= UINT32_MAX,
                      "every name's start in the block fits 32 bits");
        std::vector<std::uint32_t> starts(count + 1);
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            starts[i] = static_cast<std::uint32_t>(total);
            total += NameKey(Entry(table, i)).size();
        }
        starts[count] = static_cast<std::uint32_t>(total);
        std::string folded(total, '\0');
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view name = NameKey(Entry(table, i));
            for (std::size_t k = 0; k < name.size(); ++k) folded[starts[i] + k] = static_cast<char>(FoldCase(name[k]));
        }
        const auto nameOf = [&](std::uint32_t i) {
            return std::string_view(folded).substr(starts[i], starts[i + 1] - starts[i]);
        };
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            // string_view compares as unsigned bytes (char_traits<char>::compare is memcmp).
            return nameOf(a) < nameOf(b);
        });
    } else {
        std::vector<double> values(count);
        for (std::size_t i = 0; i < count; ++i) {
            values[i] = key == SortKey::kLatitude ? Entry(table, i).latitude : Entry(table, i).longitude;
        }
        // A value that is not finite goes last: it is "after" every finite one.
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (!std::isfinite(values[a])) return false;
            return !std::isfinite(values[b]) || values[a] < values[b];
        });
    }
    Rearrange(table, order);
}

// ---------------------------------------------------------------- option values

namespace {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Exactly `N` comma-separated decimal numbers, blanks around each allowed.
template <std::size_t N>
std::optional<std::array<double, N>> ParseNumbers(std::string_view text) {
    std::array<double, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t comma = i + 1 < N ? text.find(',') : text.size();
        if (comma == std::string_view::npos) return std::nullopt;
        const auto value = ParseDecimal(TrimBlanks(text.substr(0, comma)));
        if (!value || !std::isfinite(*value)) return std::nullopt;
        values[i] = *value;
        text.remove_prefix(std::min(comma + 1, text.size()));
    }
    return values;
}

bool IsLatitude(double value) { return value >= -90.0 && value <= 90.0; }
bool IsLongitude(double value) { return value >= -180.0 && value <= 180.0; }

}  // namespace

std::optional<double> ParseDistance(std::string_view text) {
    const auto value = ParseNumbers<1>(text);
    if (!value || !((*value)[0] >= 0.0)) return std::nullopt;
    return (*value)[0];
}

std::optional<GeoBox> ParseBox(std::string_view text) {
    const auto v = ParseNumbers<4>(text);
    if (!v) return std::nullopt;
    const auto [south, west, north, east] = *v;
    if (!IsLatitude(south) || !IsLatitude(north) || !IsLongitude(west) || !IsLongitude(east) || south > north) {
        return std::nullopt;
    }
    // Each edge moved out to the farther of its double and its float. A box
    // across the 180 meridian whose edges then meet or pass goes all round.
    const auto rounded = [](double value) { return static_cast<double>(static_cast<float>(value)); };
    GeoBox box{std::min(south, rounded(south)), std::min(west, rounded(west)), std::max(north, rounded(north)),
               std::max(east, rounded(east))};
    if (west > east && box.west <= box.east) {
        box.west = -180.0;
        box.east = 180.0;
    }
    return box;
}

std::optional<GeoCircle> ParseCircle(std::string_view text) {
    const auto v = ParseNumbers<3>(text);
    if (!v) return std::nullopt;
    const auto [latitude, longitude, kilometres] = *v;
    const double metres = kilometres * 1000.0;
    if (!IsLatitude(latitude) || !IsLongitude(longitude) || !(metres >= 0.0) || !std::isfinite(metres)) {
        return std::nullopt;
    }
    return GeoCircle{latitude, longitude, metres};
}

std::optional<SortKey> ParseSortKey(std::string_view text) {
    std::string word(text);
    for (char& c : word) c = static_cast<char>(FoldCase(c));
    if (word == "name") return SortKey::kName;
    if (word == "lat") return SortKey::kLatitude;
    if (word == "lon") return SortKey::kLongitude;
    return std::nullopt;
}

}  // namespace wms
