#include "core/state.hpp"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "core/clock.hpp"
#include "core/failure.hpp"
#include "core/number_format.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {

void* AllocateTableMemory(std::size_t bytes) {
    constexpr std::size_t kHugePage = 2u << 20;
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
    ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without huge pages it works all the same
    return p;
}

void FreeTableMemory(void* p) { std::free(p); }

PoiTableType PoiTable = [] {
    PoiTableType table;
    table.reserve(kPoiCapacity);
    return table;
}();
std::int32_t PoiCount = 0;

GarminOptionsType InitialGarminOptions() {
    GarminOptionsType options;
    options.prefix = "WPT";
    options.date = CurrentDateText();
    options.time = CurrentTimeText();
    options.altitude = kUnsetAltitude;
    options.proximity = 0.0f;
    options.symbol = 2;
    return options;
}

MaptechOptionsType InitialMaptechOptions() {
    MaptechOptionsType options;
    options.symbolIndex = 8;  // Flag
    options.prefix = "WPT";
    return options;
}

GarminOptionsType GarminOptions = InitialGarminOptions();
MaptechOptionsType MaptechOptions = InitialMaptechOptions();
bool AscCoordMode = false;

const std::array<MaptechSymbol, kMaptechSymbolCount> MaptechSymbolTable = {{
    {"(none)", 0},
    {"Dot", 37},
    {"House", 118},
    {"Fuel", 145},
    {"Car", 112},
    {"Fish", 130},
    {"Boat", 121},
    {"Skull", 22},
    {"Flag", 23},
    {"Camp", 111},
    {"Deer", 129},
    {"First Aid", 138},
}};

bool QuitRequested = false;
bool DataAltered = false;
PathText ProgramFolder;
std::int32_t TraceFlags = 0;

PathText InputFileName;
PathText OutputFileName;
FixedText<3> ExtensionCode;

std::int32_t MaptechSymbolCode(std::int32_t symbolIndex) {
    if (symbolIndex < 0 || symbolIndex >= kMaptechSymbolCount) return 0;
    return MaptechSymbolTable[static_cast<std::size_t>(symbolIndex)].code;
}

void ReportStorageLimit() {
    ReportFailure(FailureKind::StorageLimit, kIconInformation,
                  "Too many POI entries in file.\rMaximum is" + FormatWhole(kPoiCapacity, 6), "Storage limit");
}

PoiEntry* AddEntry() {
    if (PoiCount >= kPoiCapacity) {
        ReportStorageLimit();
        return nullptr;
    }
    ++PoiCount;
    PoiEntry& entry = Poi(PoiCount);
    entry.setUnset();
    return &entry;
}

void ClearTable() {
    PoiTable.clear();  // keeps the reserved room
    PoiCount = 0;
}

}  // namespace wms
