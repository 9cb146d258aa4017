#pragma once
// The table of entries as the window shows it: its columns, the text of each
// cell, the values a cell takes when the user edits it, the order of a sorted
// column and the match of the filter box. Toolkit-free, so that the rules are
// the same whichever window shows them, and testable without one.
//
// Texts go in and out as UTF-8. An entry whose name and comment are held in the
// code page of the 8-bit formats is shown through that code page; an edit of
// its name or comment stores both in UTF-8 from then on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.hpp"

namespace wms {

enum class PoiColumn {
    Name,
    Comment,
    Latitude,
    Longitude,
    Altitude,
    Ident,
    Date,
    Time,
    Proximity,
    Symbol,
    Category,
    SymbolName,
};
inline constexpr int kPoiColumnCount = 12;

std::string_view ColumnTitle(PoiColumn column);

// The cell's text; blank for a field that is not set. The category and the
// symbol name are held by `table`, the table the entry belongs to.
std::string CellText(const PoiTable& table, const PoiEntry& entry, PoiColumn column, const std::string& codePage);

// Why an edited value was not taken: the message and its hint, the same words a
// reader uses for such a value in a file ("Latitude value out of range",
// "Valid range is -90 to 90").
struct CellRefusal {
    std::string message;
    std::string hint;
    // Both on their own lines (a carriage return between them).
    std::string text() const { return message + "\r" + hint; }
};

// Checks `text` (UTF-8, as typed) for the column and, when the readers would
// take it, stores it in `entry`; otherwise leaves `entry` as it was and says why.
// A blank numeric or date cell unsets the field; blanks around a number are ignored.
// A category or symbol name is kept by `table` (PoiTable::share), the table
// `entry` belongs to or will be put back in; blanks around it are dropped, as
// the readers drop them, and a blank one unsets it.
std::optional<CellRefusal> SetCell(PoiTable& table, PoiEntry& entry, PoiColumn column, std::string_view text,
                                   const std::string& codePage);

// Whether two entries hold the same value in every field.
bool SameEntry(const PoiEntry& a, const PoiEntry& b);

// The table's positions (1-based) in the order of `column`, equal values in the
// order given. Numbers ascend with unset and non-finite values last; texts are
// compared byte by byte with blanks around them and letter case (A to Z)
// ignored, as the converter's --sort name compares them; an unset category or
// symbol name comes last, as an unset number does. Descending reverses the
// order of the set values; unset values stay last.
void SortPositions(const PoiTable& table, std::vector<std::int32_t>& positions, PoiColumn column, bool descending);

// The filter box: whether the name or the comment holds `needle` (UTF-8),
// letter case (A to Z) ignored. An empty needle matches every entry. Made once
// per needle; the code page form of the needle is worked out then.
class EntryFilter {
public:
    EntryFilter(std::string_view needle, const std::string& codePage);
    bool matches(const PoiEntry& entry) const;
    bool empty() const { return utf8_.empty(); }

private:
    std::string utf8_;      // lower case
    std::string codePage_;  // the needle in the code page, lower case; empty when it has no form there
    bool codePageForm_ = false;
};

}  // namespace wms
