#include "core/state.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>

#include "core/clock.hpp"
#include "core/failure.hpp"
#include "core/number_format.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {

PoiTableType::~PoiTableType() { release(); }

bool PoiTableType::addBlock() {
    if (blocks_.size() == blocks_.capacity()) {
        try {
            blocks_.reserve(blocks_.size() * 2 + 8);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Raw memory: the system hands out pages untouched, and an entry's bytes are
    // first written when the entry is built.
    void* block = nullptr;
    std::size_t entries = kFirstBlockEntries;
    if (blocks_.empty()) {
        block = std::malloc(kFirstBlockEntries * sizeof(PoiEntry));
    } else {
        block = std::aligned_alloc(kHugePage, kHugePage);
        if (block != nullptr) ::madvise(block, kHugePage, MADV_HUGEPAGE);  // a hint; ordinary pages work the same
        entries = kBlockEntries;
    }
    if (block == nullptr) return false;
    blocks_.push_back(static_cast<PoiEntry*>(block));
    room_ += entries;
    return true;
}

bool PoiTableType::tryBuildUpTo(std::size_t index) {
    while (room_ <= index) {
        if (!addBlock()) return false;
    }
    for (; built_ <= index; ++built_) new (&slot(built_)) PoiEntry{};
    return true;
}

void PoiTableType::buildUpTo(std::size_t index) {
    if (!tryBuildUpTo(index)) throw std::bad_alloc();
}

void PoiTableType::release() {
    static_assert(std::is_trivially_destructible_v<PoiEntry>, "entries are given back without destruction");
    for (PoiEntry* block : blocks_) std::free(block);
    blocks_.clear();
    blocks_.shrink_to_fit();
    room_ = 0;
    built_ = 0;
    capacity_ = kDefaultPoiCapacity;
}

PoiTableType PoiTable;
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
bool OverlayIndex = false;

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
    // Right-aligned in six characters (" 10000"); a larger limit of the command
    // line widens the field after its blank rather than turning into asterisks.
    ReportFailure(FailureKind::StorageLimit, kIconInformation,
                  "Too many POI entries in file.\rMaximum is " + FormatWholeAtLeast(PoiTable.capacity(), 5),
                  "Storage limit");
}

namespace {

// The system refused the memory for one more entry: the reader stops as at the
// storage limit, and the run ends without saving a table that lacks entries.
void ReportOutOfMemory() {
    ReportFailure(FailureKind::StorageLimit, kIconExclamation,
                  "Not enough memory for more POI entries.\rEntries held: " + std::to_string(PoiCount),
                  "Storage limit");
}

}  // namespace

PoiEntry* AddEntry() {
    if (TableFull()) {
        ReportStorageLimit();
        return nullptr;
    }
    if (!PoiTable.tryBuildUpTo(static_cast<std::size_t>(PoiCount))) {
        ReportOutOfMemory();
        return nullptr;
    }
    ++PoiCount;
    PoiEntry& entry = Poi(PoiCount);
    entry.setUnset();
    return &entry;
}

void ClearTable() {
    PoiCount = 0;  // the entries' memory stays for the next file
}

}  // namespace wms
