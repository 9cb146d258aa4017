#pragma once
// The data the whole program shares: the POI table, the option values that the
// writers use as defaults, and the few program-wide flags.
//
// It is plain global state on purpose: readers and writers take no arguments and
// work on these values directly. Each value starts as a fresh process has it, and
// ResetProgramState() (driver/reset.hpp) restores exactly that.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/fixed_text.hpp"

namespace wms {

// ---------------------------------------------------------------- POI table

inline constexpr int kPoiCapacity = 10000;

// Unset markers of the numeric fields.
inline constexpr std::int32_t kUnsetAltitude = -9999;
inline constexpr float kUnsetProximity = -1.0f;
inline constexpr std::int32_t kUnsetSymbol = -1;

struct PoiEntry {
    FixedText<10> ident;
    float longitude = 0.0f;  // degrees, east positive, WGS84
    float latitude = 0.0f;   // degrees, north positive, WGS84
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

// Positions 1 to kPoiCapacity; use Poi(position) for 1-based access. The room for
// all kPoiCapacity entries is reserved at start, and an entry is built the first
// time its position is used, so a run that reads a small file touches little memory.
// The table's memory: one block, asked of the system as huge pages where it
// offers them, since touching 3 MB in 4 KB pages costs a program that runs for a
// few milliseconds more than reading the file.
template <typename T>
struct TableAllocator {
    using value_type = T;
    TableAllocator() = default;
    template <typename U>
    TableAllocator(const TableAllocator<U>&) {}  // NOLINT: implicit on purpose
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t n);
    template <typename U>
    bool operator==(const TableAllocator<U>&) const { return true; }
};
void* AllocateTableMemory(std::size_t bytes);
void FreeTableMemory(void* p);
template <typename T>
T* TableAllocator<T>::allocate(std::size_t n) { return static_cast<T*>(AllocateTableMemory(n * sizeof(T))); }
template <typename T>
void TableAllocator<T>::deallocate(T* p, std::size_t) { FreeTableMemory(p); }

using PoiTableType = std::vector<PoiEntry, TableAllocator<PoiEntry>>;
extern PoiTableType PoiTable;
extern std::int32_t PoiCount;

inline PoiEntry& Poi(int position) {
    const auto index = static_cast<std::size_t>(position - 1);
    if (index >= PoiTable.size()) PoiTable.resize(index + 1);
    return PoiTable[index];
}

// Adds an entry for a reader: when the table is full it shows the "Storage limit"
// box, sets QuitRequested and returns nullptr (the reader then stops reading);
// otherwise it raises PoiCount and returns the new entry with every field unset.
PoiEntry* AddEntry();

// Shows the "Storage limit" box and sets QuitRequested (AddEntry does this itself).
void ReportStorageLimit();

// Empties the table (the Open command, and the reset): the only place that does.
// The reserved room stays.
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
extern MaptechOptionsType MaptechOptions;
// The values a run starts with: prefixes WPT, altitude -9999, proximity 0,
// symbol 2, the Maptech Flag symbol, and the date and time of the local clock now.
GarminOptionsType InitialGarminOptions();
MaptechOptionsType InitialMaptechOptions();
// false: the ASCII writer writes longitude and latitude; true: OSGB grid references.
extern bool AscCoordMode;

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
// Paths are held in fields as long as the longest path Linux allows, so that no
// path is ever cut short and a different file opened.
inline constexpr std::size_t kPathLength = 4096;
using PathText = FixedText<kPathLength>;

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
