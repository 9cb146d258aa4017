#pragma once
// The data of one run: the POI table and its entries, and the settings the
// readers and writers take (ConverterSettings). A Session (driver/session.hpp)
// owns one of each and passes them by hand; nothing here is shared between runs.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/text_encoding.hpp"

namespace wms {

// ---------------------------------------------------------------- POI table

// The window's table holds 10000 entries; the command-line converter may set any
// capacity up to kMaxPoiCapacity (--max-entries). The upper bound keeps every
// count in 32 bits and every indexed overlay's block sizes within their 32-bit
// fields.
inline constexpr std::int32_t kDefaultPoiCapacity = 10000;
inline constexpr std::int32_t kMaxPoiCapacity = 10'000'000;

// Unset markers of the numeric fields.
inline constexpr std::int32_t kUnsetAltitude = -9999;
inline constexpr float kUnsetProximity = -1.0f;
inline constexpr std::int32_t kUnsetSymbol = -1;

// A text few entries differ in (a category, a symbol's name): the table keeps
// each distinct text once (PoiTable::share) and an entry holds its number, so
// that ten million entries in a handful of categories cost four bytes each for
// it. Number 0 is the unset text.
struct SharedText {
    std::uint32_t id = 0;

    bool isUnset() const { return id == 0; }
    friend bool operator==(SharedText a, SharedText b) { return a.id == b.id; }
};

// The longest category or symbol name, in bytes: the rule of the name field.
inline constexpr std::size_t kSharedTextLength = 128;

// The largest symbol picture a table keeps, and all of them together: an icon
// is a few kilobytes, so a larger member is no icon worth carrying.
inline constexpr std::size_t kMaxSymbolIconBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxSymbolIconsBytes = std::size_t{64} << 20;

struct PoiEntry {
    FixedText<10> ident;
    // Degrees, WGS84, east and north positive. In double precision: single
    // precision holds 65536 values a degree beyond 128 degrees, fewer than the
    // 100000 of an overlay's units, so a float could not give every position of
    // an overlay back as it was read.
    double longitude = 0.0;
    double latitude = 0.0;
    FixedText<9> date;       // DD-MMM-YY
    FixedText<8> time;       // HH:MM:SS
    // Whether name and comment hold UTF-8 (read from a UTF-8 format) rather than
    // bytes in the code page of the 8-bit formats (TextCodePage). Kept in the
    // bytes after the time that the altitude's alignment leaves free.
    bool textIsUtf8 = false;
    std::int32_t altitude = kUnsetAltitude;
    FixedText<128> name;
    FixedText<128> comment;
    float proximity = kUnsetProximity;  // metres
    std::int32_t symbol = kUnsetSymbol;  // the number a waypoint file holds
    // The group the entry belongs to and the name of its symbol (an icon's file
    // name, a GPX symbol), UTF-8, held by the table (PoiTable::text).
    SharedText category;
    SharedText symbolName;

    // Every field back to its unset value (position 0, 0).
    void setUnset() { *this = PoiEntry{}; }
};
// The two shared texts fit where the flag's padding was: an entry is no larger for them.
static_assert(sizeof(PoiEntry) <= 328, "a PoiEntry grew: ten million of them must stay within memory");

// One run's table: positions 1 to capacity(), filled 1 to PoiCount(); use
// Poi(position) for 1-based access. The capacity is a setting: the window keeps
// 10000 entries, the command-line converter may raise it. Nothing is reserved:
// memory is taken in blocks as positions are first used, and each entry is
// built when its position is first used, so memory grows with the entries read,
// never with the capacity, and an entry never moves once it exists.
//
// The first block is small and in ordinary pages, enough for the small files a
// window mostly reads. Every later block is one huge page (2 MiB) where the system
// offers them: on first touch the kernel clears it in one go, where 512 ordinary
// pages would cost 512 page faults, which on virtual machines cost far more than
// the clearing.
class PoiTable {
public:
    static constexpr std::size_t kFirstBlockEntries = 256;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kBlockEntries = kHugePage / sizeof(PoiEntry);

    PoiTable() = default;
    ~PoiTable();
    PoiTable(const PoiTable&) = delete;
    PoiTable& operator=(const PoiTable&) = delete;

    // The number of entries held.
    std::int32_t PoiCount() const { return count_; }
    // Sets the count (a filter that keeps the first n entries); entries up to n
    // are built if they are not yet.
    void setPoiCount(std::int32_t n) {
        if (n > 0) at(static_cast<std::size_t>(n) - 1);
        count_ = n;
    }
    PoiEntry& Poi(int position) { return at(static_cast<std::size_t>(position - 1)); }
    const PoiEntry& Poi(int position) const { return slot(static_cast<std::size_t>(position - 1)); }

    std::int32_t capacity() const { return capacity_; }
    // Whether the table holds as many entries as its capacity allows.
    bool full() const { return count_ >= capacity_; }
    // Entries built so far (each position ever used).
    std::size_t built() const { return built_; }
    // Any value from 1 to kMaxPoiCapacity; the caller checks the range.
    void setCapacity(std::int32_t capacity) { capacity_ = capacity; }

    // The entry at 0-based index, built (every field unset) on first use.
    PoiEntry& at(std::size_t index) {
        if (index >= built_) buildUpTo(index);
        return slot(index);
    }
    // Makes sure the entry at index exists; false when the memory for it cannot
    // be had (nothing is thrown).
    bool tryBuildUpTo(std::size_t index);
    // Empties the table (the Open command): the entries' memory stays for the
    // next file, and the coordinate texts kept for reports are forgotten.
    void clear();
    // Gives all memory back and restores the capacity of the window's table.
    void release();
    // Exchanges the whole contents with another table without copying entries
    // (a command that may be taken back keeps the table it replaced).
    void swap(PoiTable& other) noexcept;

    // The texts that out-of-range coordinates were read from, by coordinate and
    // stored value (formats/write_rules.hpp keeps them), so that the save that
    // refuses a value shows it as its input gave it.
    std::unordered_map<std::uint64_t, std::string>& valuesAsRead() { return valuesAsRead_; }
    const std::unordered_map<std::uint64_t, std::string>& valuesAsRead() const { return valuesAsRead_; }

    // The number of a category or symbol name, kept once however many entries
    // hold it; an empty text is the unset one. The caller keeps it within
    // kSharedTextLength bytes.
    SharedText share(std::string_view text);
    // The text of a number this table gave ("" for the unset one or a number it never gave).
    std::string_view text(SharedText shared) const {
        return shared.id < sharedTexts_.size() ? std::string_view(sharedTexts_[shared.id]) : std::string_view();
    }
    std::string_view category(const PoiEntry& entry) const { return text(entry.category); }
    std::string_view symbolName(const PoiEntry& entry) const { return text(entry.symbolName); }

    // The picture of a symbol (an icon's bytes as a KMZ archive holds them),
    // kept once per symbol however many entries name it, so that a writer that
    // can hold pictures writes it back. Keeps the first picture given: false
    // when the symbol has one already, is unset, or the picture is empty.
    bool setSymbolIcon(SharedText symbol, std::string bytes);
    // The picture of a symbol; empty when it has none.
    std::string_view symbolIcon(SharedText symbol) const {
        const auto found = symbolIcons_.find(symbol.id);
        return found == symbolIcons_.end() ? std::string_view() : std::string_view(found->second);
    }
    // The bytes of all the pictures held, which readers keep within kMaxSymbolIconsBytes.
    std::size_t symbolIconBytes() const { return symbolIconBytes_; }

private:
    PoiEntry& slot(std::size_t index) {
        if (index < kFirstBlockEntries) return blocks_[0][index];
        const std::size_t rest = index - kFirstBlockEntries;
        return blocks_[1 + rest / kBlockEntries][rest % kBlockEntries];
    }
    const PoiEntry& slot(std::size_t index) const { return const_cast<PoiTable*>(this)->slot(index); }
    void buildUpTo(std::size_t index);  // throws std::bad_alloc when out of memory
    bool addBlock();

    std::vector<PoiEntry*> blocks_;
    std::size_t room_ = 0;   // entries the blocks can hold
    std::size_t built_ = 0;  // entries 0 to built_ - 1 exist
    std::int32_t count_ = 0;
    std::int32_t capacity_ = kDefaultPoiCapacity;
    std::unordered_map<std::uint64_t, std::string> valuesAsRead_;
    // The shared texts by number (number 0 is the empty text) and the numbers by text.
    std::vector<std::string> sharedTexts_{std::string()};
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> sharedIds_;
    // The symbols' pictures by shared-text number, and their bytes together.
    std::unordered_map<std::uint32_t, std::string> symbolIcons_;
    std::size_t symbolIconBytes_ = 0;
};

class Reporter;

// Adds an entry for a reader: when the table is full it reports the "Storage
// limit" (which stops the run) and returns nullptr (the reader then stops
// reading); otherwise it raises the count and returns the new entry with every
// field unset.
PoiEntry* AddEntry(PoiTable& table, Reporter& reporter);

// Reports the "Storage limit" naming the capacity in force (AddEntry does this itself).
void ReportStorageLimit(const PoiTable& table, Reporter& reporter);

// ---------------------------------------------------------------- settings

struct GarminOptionsType {
    FixedText<10> prefix;
    FixedText<9> date;
    FixedText<8> time;
    std::int32_t altitude;
    float proximity;
    std::int32_t symbol;
};

struct MaptechOptionsType {
    std::int32_t symbolIndex;  // row of MaptechSymbolTable, 0 to 11
    FixedText<10> prefix;
};

// The altitudes a waypoint record holds: its six columns, with a blank before the
// number that parts it from the time before it.
inline constexpr std::int32_t kLowestWaypointAltitude = -9999;
inline constexpr std::int32_t kHighestWaypointAltitude = 99999;
// The values a run starts with: prefixes WPT, altitude -9999, proximity 0,
// symbol 2, the Maptech Flag symbol, and the date and time of the local clock now.
GarminOptionsType InitialGarminOptions();
MaptechOptionsType InitialMaptechOptions();

struct MaptechSymbol {
    std::string_view name;
    std::int32_t code;
};
inline constexpr int kMaptechSymbolCount = 12;
extern const std::array<MaptechSymbol, kMaptechSymbolCount> MaptechSymbolTable;

// Code of a Maptech symbol index; an index outside the table gives code 0.
std::int32_t MaptechSymbolCode(std::int32_t symbolIndex);

// ---------------------------------------------------------------- paths

// The longest path the program takes, the longest Linux allows. A longer path is
// refused where it enters (the driver), never cut: a cut path names another file.
inline constexpr std::size_t kPathLength = 4096;

// A path held exactly as given. Unlike the blank-padded text fields it keeps
// trailing blanks, which are real characters of a file name ("keep.asc " is not
// keep.asc). It offers the accessors of the text fields so that callers treat
// both alike; trimmed() is the path itself, since a path carries no padding.
class PathText {
public:
    PathText() = default;
    PathText(std::string_view text) : text_(text) {}  // NOLINT: implicit on purpose
    PathText& operator=(std::string_view text) {
        text_.assign(text);
        return *this;
    }

    // Whether the path is within kPathLength characters.
    bool fits() const { return text_.size() <= kPathLength; }
    std::string_view view() const { return text_; }
    std::string_view trimmed() const { return text_; }
    const std::string& str() const { return text_; }
    bool isBlank() const { return text_.empty(); }
    void clear() { text_.clear(); }
    std::size_t size() const { return text_.size(); }

    friend bool operator==(const PathText& a, const PathText& b) { return a.text_ == b.text_; }

private:
    std::string text_;
};

// ---------------------------------------------------------------- .gpi options

// An icon for the .gpi writer: the bytes of a BMP file the user named, checked
// when the option was given, for one category or (category empty) for every
// category without one of its own.
struct GpiBitmapChoice {
    std::string category;
    std::string bmp;
};

struct GpiOptionsType {
    // The category of entries without one; empty: the output file's name.
    std::string category;
    // A proximity alert per POI (its own proximity, else the Garmin options'),
    // and a speed alert from a "@NN" suffix of a name.
    bool alerts = false;
    // The unit of a name's "@NN" speed: miles per hour, else kilometres per hour.
    bool speedInMiles = false;
    std::vector<GpiBitmapChoice> bitmaps;
};

// ---------------------------------------------------------------- one run's settings

// The values the readers and writers take from the user's options.
struct ConverterSettings {
    GarminOptionsType GarminOptions = InitialGarminOptions();
    MaptechOptionsType MaptechOptions = InitialMaptechOptions();
    GpiOptionsType GpiOptions;
    // false: the ASCII writer writes longitude and latitude; true: OSGB grid references.
    bool AscCoordMode = false;
    // The code page of the 8-bit formats, as iconv names it.
    std::string TextCodePage = std::string(kDefaultCodePage);
    // true: the overlay writer groups the entries by position and writes nested
    // index (type 1) records around the groups, so that devices read large
    // overlays quickly. Only the command line sets it.
    bool OverlayIndex = false;
    // How many entries the table holds at most (the window's 10000 unless the
    // converter's --max-entries raises it).
    std::int32_t capacity = kDefaultPoiCapacity;
};

// ---------------------------------------------------------------- program-wide values

// Folder of the program file, ending with its separator: set once by the
// program's main routine before any run, read afterwards.
extern PathText ProgramFolder;
// Bit 0 turns the trace (debug.txt in ProgramFolder) on. Nothing in the program sets it.
extern std::int32_t TraceFlags;

}  // namespace wms
