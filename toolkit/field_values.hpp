#pragma once
// How dialog fields turn values into text and text back into values. Every
// backend uses these, so a field reads the same in the window and in tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wms {

// What an empty integer or real field reads as.
inline constexpr std::int32_t kEmptyIntegerField = -999;
inline constexpr float kEmptyRealField = -999.0f;

std::string IntegerFieldText(std::int32_t value);
// The whole number a field's text holds (blanks around it and a leading "+"
// allowed); nothing when the text is empty or not a 32-bit whole number.
std::optional<std::int32_t> ParseIntegerField(std::string_view text);
// Empty (or blank) text reads as -999; text that is not a whole number reads as -999 too.
std::int32_t IntegerFieldValue(std::string_view text);

// displayFormat is "Fw.d": fixed point with d decimals in w characters, shown
// without leading blanks ("F7.1" shows 0 as 0.0).
std::string RealFieldText(float value, std::string_view displayFormat);
// The number a real field's text holds ("12.5", "-3", "0.25E+02"; a "D" or "e"
// counts as "E"), in double precision so that a range check can see values
// beyond a 32-bit float; nothing when the text is empty or not a number.
std::optional<double> ParseRealField(std::string_view text);
// Empty (or unreadable) text reads as -999.0.
float RealFieldValue(std::string_view text);

// The selected entry (1-based) if any, else the entry whose text equals the typed
// text with letter case ignored, else 0.
int ChoiceFieldValue(int selectedEntry, std::string_view typedText, const std::vector<std::string>& entries);

}  // namespace wms
