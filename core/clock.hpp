#pragma once
// The local clock, read through one place so that tests can set it.

#include <ctime>
#include <optional>
#include <string>

namespace wms {

// The local date and time now (or the time a test has set).
std::tm LocalNow();
// Makes LocalNow return this moment until cleared with std::nullopt.
void SetClockForTesting(std::optional<std::tm> moment);

// "14-JUN-03": two-digit day, capital month abbreviation, two-digit year.
std::string DateText(const std::tm& moment);
// "16:06:00".
std::string TimeText(const std::tm& moment);
std::string CurrentDateText();
std::string CurrentTimeText();

}  // namespace wms
