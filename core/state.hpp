#pragma once
// The data the whole program shares: the POI table, the option values that the
// writers use as defaults, and the few program-wide flags.
//
// It is plain global state on purpose: readers and writers take no arguments and
// work on these values directly. Each value starts as a fresh process has it, and
// ResetProgramState() (driver/reset.hpp) restores exactly that.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/fixed_text.hpp"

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
    std::int32_t altitude = kUnsetAltitude;
    FixedText<128> name;
    FixedText<128> comment;
    float proximity = kUnsetProximity;  // metres
    std::int32_t symbol = kUnsetSymbol;
    // Whether name and comment hold UTF-8 (read from a UTF-8 format) rather than
    // bytes in the code page of the 8-bit formats (TextCodePage).
    bool textIsUtf8 = false;

    // Every field back to its unset value (position 0, 0).
    void setUnset() { *this = PoiEntry{}; }
};

// The table: positions 1 to capacity(), filled 1 to PoiCount; use Poi(position)
// for 1-based access. The capacity is a setting: the window keeps 10000 entries,
// the command-line converter may raise it. Nothing is reserved: memory is taken
// in blocks as positions are first used, and each entry is built when its
// position is first used, so memory grows with the entries read, never with the
// capacity, and an entry never moves once it exists.
//
// The first block is small and in ordinary pages, enough for the small files a
// window mostly reads. Every later block is one huge page (2 MiB) where the system
// offers them: on first touch the kernel clears it in one go, where 512 ordinary
// pages would cost 512 page faults, which on virtual machines cost far more than
// the clearing.
class PoiTableType {
public:
    static constexpr std::size_t kFirstBlockEntries = 256;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kBlockEntries = kHugePage / sizeof(PoiEntry);

    PoiTableType() = default;
    ~PoiTableType();
    PoiTableType(const PoiTableType&) = delete;
    PoiTableType& operator=(const PoiTableType&) = delete;

    std::int32_t capacity() const { return capacity_; }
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
    // Gives all memory back and restores the capacity of the window's table.
    void release();

private:
    PoiEntry& slot(std::size_t index) {
        if (index < kFirstBlockEntries) return blocks_[0][index];
        const std::size_t rest = index - kFirstBlockEntries;
        return blocks_[1 + rest / kBlockEntries][rest % kBlockEntries];
    }
    void buildUpTo(std::size_t index);  // throws std::bad_alloc when out of memory
    bool addBlock();

    std::vector<PoiEntry*> blocks_;
    std::size_t room_ = 0;   // entries the blocks can hold
    std::size_t built_ = 0;  // entries 0 to built_ - 1 exist
    std::int32_t capacity_ = kDefaultPoiCapacity;
};

extern PoiTableType PoiTable;
extern std::int32_t PoiCount;

inline PoiEntry& Poi(int position) { return PoiTable.at(static_cast<std::size_t>(position - 1)); }

// Whether the table holds as many entries as its capacity allows.
inline bool TableFull() { return PoiCount >= PoiTable.capacity(); }

// Adds an entry for a reader: when the table is full it shows the "Storage limit"
// box, sets QuitRequested and returns nullptr (the reader then stops reading);
// otherwise it raises PoiCount and returns the new entry with every field unset.
PoiEntry* AddEntry();

// Shows the "Storage limit" box naming the capacity in force and sets
// QuitRequested (AddEntry does this itself).
void ReportStorageLimit();

// Empties the table (the Open command, and the reset): the only place that does.
// The entries' memory stays for the next file (PoiTable.release() gives it back).
void ClearTable();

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

extern GarminOptionsType GarminOptions;

// The altitudes a waypoint record holds: its six columns, with a blank before the
// number that parts it from the time before it.
inline constexpr std::int32_t kLowestWaypointAltitude = -9999;
inline constexpr std::int32_t kHighestWaypointAltitude = 99999;
extern MaptechOptionsType MaptechOptions;
// The values a run starts with: prefixes WPT, altitude -9999, proximity 0,
// symbol 2, the Maptech Flag symbol, and the date and time of the local clock now.
GarminOptionsType InitialGarminOptions();
MaptechOptionsType InitialMaptechOptions();
// false: the ASCII writer writes longitude and latitude; true: OSGB grid references.
extern bool AscCoordMode;
// true: the overlay writer groups the entries by position and writes nested index
// (type 1) records around the groups, so that devices read large overlays quickly.
// Only the command line sets it.
extern bool OverlayIndex;

struct MaptechSymbol {
    std::string_view name;
    std::int32_t code;
};
inline constexpr int kMaptechSymbolCount = 12;
extern const std::array<MaptechSymbol, kMaptechSymbolCount> MaptechSymbolTable;

// Code of a Maptech symbol index; an index outside the table gives code 0.
std::int32_t MaptechSymbolCode(std::int32_t symbolIndex);

// ---------------------------------------------------------------- program-wide values

// Set by Exit, by a close request and by any routine after which the run must not
// go on; never set back. The event loop ends the program when it finds it set.
extern bool QuitRequested;
// Set when a reader or writer had to cut, replace or leave out part of what it
// was given (a text longer than its field, a character the code page lacks,
// route and track points); the progress log says what. The command-line
// converter then does not report plain success.
extern bool DataAltered;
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

// Folder of the program file, ending with its separator.
extern PathText ProgramFolder;
// Bit 0 turns the trace (debug.txt in ProgramFolder) on. Nothing in the program sets it.
extern std::int32_t TraceFlags;

// The chosen input and output paths (blank until a file dialog ends with OK).
extern PathText InputFileName;
extern PathText OutputFileName;
// Lower-case extension of the file just chosen, used for the dispatch.
extern FixedText<3> ExtensionCode;

}  // namespace wms
