#pragma once
// The rules of the writers' option values, in one place: the desktop's option
// dialogs build their fields from them, and the command-line converter checks
// its options against them, so both take exactly the same values.

#include <cfloat>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.hpp"

namespace wms {

// A text option: at most maxLength characters, shown in capitals when capitals is set.
struct TextOptionRule {
    std::size_t maxLength;
    bool capitals;
};

// A number option: from low to high, both included.
struct RangeOptionRule {
    double low;
    double high;
    bool contains(double value) const { return value >= low && value <= high; }  // false for NaN
};

inline constexpr TextOptionRule kGarminPrefixRule{4, true};
inline constexpr RangeOptionRule kGarminAltitudeRule{kLowestWaypointAltitude, kHighestWaypointAltitude};
inline constexpr RangeOptionRule kGarminProximityRule{0.0, FLT_MAX};
inline constexpr RangeOptionRule kGarminSymbolRule{0, 19};
inline constexpr TextOptionRule kMaptechPrefixRule{30, true};

// A name of one to maxLength bytes.
struct NameOptionRule {
    std::size_t maxLength;
    bool fits(std::string_view name) const { return !name.empty() && name.size() <= maxLength; }
};
// The .gpi category: a text of the file, whose readers take up to 32763 bytes;
// a category is a short name, and devices show only its start.
inline constexpr NameOptionRule kGpiCategoryRule{255};

// The units of a .gpi name's "@NN" speed, "km" (index 0) and "mi" (index 1).
std::vector<std::string_view> GpiSpeedUnitNames();
// The index of a unit's name (letter case ignored), -1 for none of them.
int GpiSpeedUnitIndex(std::string_view name);

// The option text as the field holds it (in capitals where the rule wants them);
// the caller checks the length.
std::string OptionText(const TextOptionRule& rule, std::string_view text);

// The names of the Maptech symbols a user may choose, in the order of the
// symbol table from its second row ("Dot" ... "First Aid").
std::vector<std::string_view> MaptechSymbolNames();
// The symbol table's row of a name (letter case and blanks around it ignored),
// 0 for a name that is none of them.
int MaptechSymbolIndex(std::string_view name);

// Whether a text is a calendar date as DD-MMM-YY ("14-JUN-03"), or a clock time as HH:MM:SS.
bool IsCalendarDate(std::string_view date);
bool IsClockTime(std::string_view time);

}  // namespace wms
