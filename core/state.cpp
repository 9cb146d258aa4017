/*
 * Stores the POI entries in separately allocated blocks, and supplies the starting Garmin and
 * Maptech options and the Maptech symbol table. AddEntry is the path for a new entry: it checks
 * the limit, has tryBuildUpTo obtain blocks through addBlock and construct the entry, and only
 * then raises the count. Room, built entries and the count are tracked apart, so memory can
 * outlive the entries in use. The table also keeps shared texts, and icons keyed by the ids of
 * those texts.
 */
#include "core/state.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "core/clock.hpp"
#include "core/reporter.hpp"
#include "core/number_format.hpp"
#include "toolkit/toolkit.hpp"

namespace wms {

PoiTable::~PoiTable() { release(); }

bool PoiTable::addBlock() {
    // The pointer list grows before the block is allocated, so the push_back below cannot throw
    // and leak the block. A full list of 8 reserves 24.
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
        // Size and alignment are both one huge page, so the advice covers exactly this block.
        block = std::aligned_alloc(kHugePage, kHugePage);
        if (block != nullptr) ::madvise(block, kHugePage, MADV_HUGEPAGE);  // a hint; ordinary pages work the same
        entries = kBlockEntries;
    }
    if (block == nullptr) return false;
    blocks_.push_back(static_cast<PoiEntry*>(block));
    room_ += entries;
    return true;
}

bool PoiTable::tryBuildUpTo(std::size_t index) {
    // The index counts from zero, so index 10 needs room for 11 entries. When a block is refused
    // nothing new is built, but blocks already added stay owned by the table.
    while (room_ <= index) {
        if (!addBlock()) return false;
    }
    for (; built_ <= index; ++built_) new (&slot(built_)) PoiEntry{};
    return true;
}

// The throwing form, for callers that have no way to report a refusal.
void PoiTable::buildUpTo(std::size_t index) {
    if (!tryBuildUpTo(index)) throw std::bad_alloc();
}

void PoiTable::release() {
    static_assert(std::is_trivially_destructible_v<PoiEntry>, "entries are given back without destruction");
    for (PoiEntry* block : blocks_) std::free(block);
    blocks_.clear();
    blocks_.shrink_to_fit();
    room_ = 0;
    built_ = 0;
    capacity_ = kDefaultPoiCapacity;
    // Element 0 stays as the place of the empty text, so the next new text gets id 1.
    sharedTexts_.resize(1);
    sharedIds_.clear();
    symbolIcons_ = {};
    symbolIconBytes_ = 0;
}

void PoiTable::swap(PoiTable& other) noexcept {
    std::swap(blocks_, other.blocks_);
    std::swap(room_, other.room_);
    std::swap(built_, other.built_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
    std::swap(valuesAsRead_, other.valuesAsRead_);
    std::swap(sharedTexts_, other.sharedTexts_);
    std::swap(sharedIds_, other.sharedIds_);
    std::swap(symbolIcons_, other.symbolIcons_);
    std::swap(symbolIconBytes_, other.symbolIconBytes_);
}

// Unlike release, this keeps the blocks, the built entries and the capacity. Ids handed out by
// share before this call no longer stand for their texts.
void PoiTable::clear() {
    count_ = 0;  // the entries' memory stays for the next file
    valuesAsRead_.clear();
    sharedTexts_.resize(1);
    sharedIds_.clear();
    symbolIcons_.clear();
    symbolIconBytes_ = 0;
}

SharedText PoiTable::share(std::string_view text) {
    if (text.empty()) return {};
    const auto found = sharedIds_.find(text);
    if (found != sharedIds_.end()) return {found->second};
    // The id is the position the text is about to take, so the lookup and the list must grow
    // together. Sharing the same text again returns the first id.
    const auto id = static_cast<std::uint32_t>(sharedTexts_.size());
    sharedTexts_.emplace_back(text);
    sharedIds_.emplace(std::string(text), id);
    return {id};
}

bool PoiTable::setSymbolIcon(SharedText symbol, std::string bytes) {
    if (symbol.isUnset() || bytes.empty()) return false;
    // The size is taken before the bytes are moved away.
    const std::size_t size = bytes.size();
    // The first icon of a symbol stays: a second one returns false and leaves the byte total as it
    // was.
    if (!symbolIcons_.try_emplace(symbol.id, std::move(bytes)).second) return false;
    symbolIconBytes_ += size;
    return true;
}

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


// Options store a row number of this table, so moving a row changes what a stored index selects.
// Row 0 is also the answer of MaptechSymbolIndex for an unknown name.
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

PathText ProgramFolder;
std::int32_t TraceFlags = 0;

std::int32_t MaptechSymbolCode(std::int32_t symbolIndex) {
    // An index outside the table gives 0, the same code as "(none)"; index 8 gives 23.
    if (symbolIndex < 0 || symbolIndex >= kMaptechSymbolCount) return 0;
    return MaptechSymbolTable[static_cast<std::size_t>(symbolIndex)].code;
}

void ReportStorageLimit(const PoiTable& table, Reporter& reporter) {
    // Right-aligned in six characters (" 10000"); a larger limit of the command
    // line widens the field after its blank rather than turning into asterisks.
    reporter.ReportFailure(FailureKind::StorageLimit, kIconInformation,
                           "Too many POI entries in file.\rMaximum is " + FormatWholeAtLeast(table.capacity(), 5),
                           "Storage limit");
}

namespace {

// The system refused the memory for one more entry: the reader stops as at the
// storage limit, and the run ends without saving a table that lacks entries.
void ReportOutOfMemory(const PoiTable& table, Reporter& reporter) {
    reporter.ReportFailure(FailureKind::StorageLimit, kIconExclamation,
                           "Not enough memory for more POI entries.\rEntries held: " +
                               std::to_string(table.PoiCount()),
                           "Storage limit");
}

}  // namespace

// Returns null after the failure has been reported, with the count unchanged, so the caller need
// not report it again.
PoiEntry* AddEntry(PoiTable& table, Reporter& reporter) {
    if (table.full()) {
        ReportStorageLimit(table, reporter);
        return nullptr;
    }
    // The count before the addition is the new entry's zero-based index, while Poi counts from
    // one: with 5 entries held, index 5 is built and Poi(6) returned.
    if (!table.tryBuildUpTo(static_cast<std::size_t>(table.PoiCount()))) {
        ReportOutOfMemory(table, reporter);
        return nullptr;
    }
    table.setPoiCount(table.PoiCount() + 1);
    PoiEntry& entry = table.Poi(table.PoiCount());
    // After clear the slot may still hold an entry of the previous file, since built entries are
    // not constructed again.
    entry.setUnset();
    return &entry;
}

}  // namespace wms
