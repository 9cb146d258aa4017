#pragma once
// The converter's filters on random tables, checked against a plain pass over a
// copy of the entries: the libFuzzer target fuzz_filters and the property test
// of the filters share it.
//
// Bytes choose a table (its size; positions in clusters, on the poles and the
// 180 meridian, repeated, or not numbers at all; names from a few that compare
// equal when blanks and letter case are ignored) and a few filters with their
// option values, edges and tolerances often taken from the entries themselves.
// The table is filtered through the program's filters, which work on its blocks;
// the plain pass works on one array and compares every entry with every kept one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/filters.hpp"
#include "core/state.hpp"

namespace wms::fuzz {

// Numbers drawn from a run of bytes; zeros once the bytes run out, so that any
// input, however short, makes a case.
class ByteSource {
public:
    explicit ByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // A number from 0 to bound - 1 (bound above 0).
    std::uint32_t below(std::uint32_t bound);
    // A number from 0 to 1.
    double unit();

private:
    std::uint32_t next32();
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

enum class FilterKind { kDedupe, kBox, kWithin, kSort };
inline constexpr int kFilterKinds = 4;

// One filter with its option values, as one option of the command line gives it.
struct FilterStep {
    FilterKind kind = FilterKind::kSort;
    double metres = 0.0;  // --dedupe
    bool anyName = false;
    GeoBox box{};
    GeoCircle circle{};
    SortKey key = SortKey::kName;
};

// The table sizes the filters are tried at: the ends of the table's first block
// and of its first large block, and a few more.
std::vector<std::size_t> BlockEdgeSizes();

std::vector<PoiEntry> RandomEntries(ByteSource& source, std::size_t count);
FilterStep RandomStep(ByteSource& source, const std::vector<PoiEntry>& entries, FilterKind kind);
// One to three filters of any kind.
std::vector<FilterStep> RandomSteps(ByteSource& source, const std::vector<PoiEntry>& entries);

// Whether two entries hold the same fields, positions bit for bit (so that one
// that is not a number equals itself).
bool SameEntry(const PoiEntry& a, const PoiEntry& b);

// The option as the command line would give it, for messages.
std::string Describe(const FilterStep& step);

// Fills the table with the entries (raising its capacity where needed), runs the
// steps in order through the program's filters, and after each compares the
// table with what the plain pass keeps. Returns "" when every step agrees, or
// what differs first.
std::string CheckFilters(const std::vector<PoiEntry>& entries, const std::vector<FilterStep>& steps);

// One whole case from bytes: a table of 0 to maxEntries entries and one to three
// filters; the answer of CheckFilters.
std::string CheckFiltersOnBytes(std::span<const std::uint8_t> bytes, std::size_t maxEntries);

}  // namespace wms::fuzz
