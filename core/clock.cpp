#include "core/clock.hpp"

#include <array>
#include <cstdio>

namespace wms {

namespace {
std::optional<std::tm> g_fixedMoment;

std::string TwoDigits(int value) {
    const int v = ((value % 100) + 100) % 100;
    return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}
}  // namespace

std::tm LocalNow() {
    if (g_fixedMoment) return *g_fixedMoment;
    const std::time_t now = std::time(nullptr);
    std::tm moment{};
    localtime_r(&now, &moment);
    return moment;
}

void SetClockForTesting(std::optional<std::tm> moment) { g_fixedMoment = moment; }

std::string DateText(const std::tm& moment) {
    static constexpr std::array<const char*, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const int month = (moment.tm_mon >= 0 && moment.tm_mon < 12) ? moment.tm_mon : 0;
    return TwoDigits(moment.tm_mday) + "-" + kMonths[static_cast<std::size_t>(month)] + "-" +
           TwoDigits(moment.tm_year + 1900);
}

std::string TimeText(const std::tm& moment) {
    return TwoDigits(moment.tm_hour) + ":" + TwoDigits(moment.tm_min) + ":" + TwoDigits(moment.tm_sec);
}

std::string CurrentDateText() { return DateText(LocalNow()); }
std::string CurrentTimeText() { return TimeText(LocalNow()); }

}  // namespace wms
