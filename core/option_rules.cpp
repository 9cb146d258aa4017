/*
 * Checks and converts option values typed by a user and lists the names offered for them. The name
 * lists and the index lookups read the same rows, so an index found here matches the row it came
 * from. The date and time checks first test the shape with Matches, and only then read digits by
 * fixed position.
 */
#include "core/option_rules.hpp"

#include "toolkit/text.hpp"

namespace wms {

namespace {

// Whether text matches a pattern of '9' (a digit), 'A' (a capital letter) and other characters as they are.
bool Matches(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char p = pattern[i], c = text[i];
        if (p == '9' ? !(c >= '0' && c <= '9') : p == 'A' ? !(c >= 'A' && c <= 'Z') : c != p) return false;
    }
    return true;
}

int TwoDigits(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

}  // namespace

std::string OptionText(const TextOptionRule& rule, std::string_view text) {
    return rule.capitals ? CapitalCase(text) : std::string(text);
}

std::vector<std::string_view> MaptechSymbolNames() {
    std::vector<std::string_view> names;
    // Row 0, "(none)", is left out, so list position 0 ("Dot") is table row 1.
    for (std::size_t i = 1; i < MaptechSymbolTable.size(); ++i) names.push_back(MaptechSymbolTable[i].name);
    return names;
}

int MaptechSymbolIndex(std::string_view name) {
    const std::string typed = LowerCase(Trim(name));
    for (std::size_t i = 1; i < MaptechSymbolTable.size(); ++i) {
        if (LowerCase(MaptechSymbolTable[i].name) == typed) return static_cast<int>(i);
    }
    return 0;
}

std::vector<std::string_view> GpiSpeedUnitNames() { return {"km", "mi"}; }

// Blanks are not trimmed here: "KM" gives 0, but " km" gives -1.
int GpiSpeedUnitIndex(std::string_view name) {
    const std::string typed = LowerCase(name);
    const std::vector<std::string_view> names = GpiSpeedUnitNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == typed) return static_cast<int>(i);
    }
    return -1;
}

bool IsCalendarDate(std::string_view date) {
    if (!Matches(date, "99-AAA-99")) return false;
    static constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::size_t month = kMonths.find(date.substr(3, 3));
    // A match must start on a multiple of three; "ANF" is found at offset 1 and refused.
    if (month == std::string_view::npos || month % 3 != 0) return false;
    const int day = TwoDigits(date, 0);
    const int year = TwoDigits(date, 7);
    // The month is an offset into the text, so 3 is February. "29-FEB-03" fails as 3 % 4 is not 0,
    // while "29-FEB-04" passes; year 00 counts as a leap year.
    const int days = month == 3 && year % 4 != 0 ? 28 : kDays[month / 3];
    return day >= 1 && day <= days;
}

bool IsClockTime(std::string_view time) {
    return Matches(time, "99:99:99") && TwoDigits(time, 0) <= 23 && TwoDigits(time, 3) <= 59 &&
           TwoDigits(time, 6) <= 59;
}

}  // namespace wms
