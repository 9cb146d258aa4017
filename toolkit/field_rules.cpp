/*
 * Decides what dialog fields accept on two levels: single characters as they are typed or set, and
 * whole values against a range. TypeIntoField and FieldTextFor share AcceptedCharacter and
 * HasRoom, so typed and program-set text follow the same rules, though only typing respects
 * readOnly. FirstFieldOutOfRange applies FieldMayLoseFocus across a dialog, and OutOfRangeMessage
 * words the refusal for a field. No state is kept between calls.
 */
#include "toolkit/field_rules.hpp"

#include <cfloat>
#include <cmath>
#include <optional>

#include "toolkit/field_values.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up are refused whether char is signed or not: they fall either below the space
// or above the tilde.
bool IsPrintableAscii(char c) { return c >= ' ' && c <= '~'; }

// EditableList is left out, so FieldTextFor passes a list's text through whole, with no length
// limit.
bool IsEditable(ControlKind kind) {
    return kind == ControlKind::TextField || kind == ControlKind::IntegerField || kind == ControlKind::RealField;
}

// The character a field of this kind shows for a typed one, or nothing when it refuses it.
std::optional<char> AcceptedCharacter(const ControlDescription& field, char typed) {
    switch (field.kind) {
        case ControlKind::TextField:
            if (!IsPrintableAscii(typed)) return std::nullopt;
            return field.rule.capitals ? AsciiUpper(typed) : typed;
        case ControlKind::IntegerField:
            // Signs are accepted at any position; for a field with a range, FieldMayLoseFocus
            // later settles whether the whole text is a number.
            if (IsDigit(typed) || typed == '+' || typed == '-') return typed;
            return std::nullopt;
        case ControlKind::RealField:
            if (IsDigit(typed) || typed == '+' || typed == '-' || typed == '.' || typed == 'E') return typed;
            if (typed == 'e') return 'E';
            return std::nullopt;
        case ControlKind::EditableList:
            return typed;  // the list's text has no rule of its own
        default:
            return std::nullopt;
    }
}

// A maxLength of 0 means no limit. With 3, a text of length 2 has room for one more and a text of
// length 3 has none.
bool HasRoom(const FieldRule& rule, std::size_t length) { return rule.maxLength == 0 || length < rule.maxLength; }

}  // namespace

TypedKey TypeIntoField(const ControlDescription& field, char typed, std::size_t lengthAfterSelection) {
    if (field.rule.readOnly || !HasRoom(field.rule, lengthAfterSelection)) return {};
    const std::optional<char> shown = AcceptedCharacter(field, typed);
    if (!shown) return {};
    return {true, *shown};
}

std::string FieldTextFor(const ControlDescription& field, std::string_view text) {
    if (!IsEditable(field.kind)) return std::string(text);
    std::string result;
    // Refused characters are skipped without using up room: an IntegerField with maxLength 4 turns
    // "1 234 5" into "1234".
    for (const char c : text) {
        if (!HasRoom(field.rule, result.size())) break;
        if (const std::optional<char> shown = AcceptedCharacter(field, c)) result.push_back(*shown);
    }
    return result;
}

bool FieldMayLoseFocus(const ControlDescription& field, std::string_view text) {
    // Blank text passes even with a range, so a field can be left empty.
    if (!field.rule.hasRange || IsBlank(text)) return true;
    // Stays empty when the text does not parse, which the last test refuses. Both bounds belong to
    // the range: from 1 to 10, 10 passes and 11 does not.
    std::optional<double> value;
    if (field.kind == ControlKind::IntegerField) {
        if (const auto whole = ParseIntegerField(text)) value = *whole;
    } else if (field.kind == ControlKind::RealField) {
        value = ParseRealField(text);
    } else {
        return true;
    }
    return value && *value >= field.rule.low && *value <= field.rule.high;
}

namespace {

// A range's bound as a person writes it: whole numbers without a point.
std::string BoundText(double value) {
    // The 1e15 limit keeps the cast within what a long long can hold.
    if (value == std::floor(value) && std::fabs(value) < 1e15) return std::to_string(static_cast<long long>(value));
    // to_string writes six decimals, so 0.25 arrives as 0.250000 and loses its trailing zeros.
    std::string text = std::to_string(value);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

bool HasCancelButton(const DialogDescription& dialog) {
    for (const ControlDescription& c : dialog.controls) {
        if (c.kind == ControlKind::CancelButton) return true;
    }
    return false;
}

const ControlDescription* FirstFieldOutOfRange(const DialogDescription& dialog,
                                               const std::function<std::string(int fieldId)>& textOf) {
    for (const ControlDescription& c : dialog.controls) {
        // The result points at the dialog's own control, not a copy. textOf is called only for
        // fields with a range.
        if (c.rule.hasRange && !FieldMayLoseFocus(c, textOf(c.id))) return &c;
    }
    return nullptr;
}

std::string OutOfRangeMessage(const ControlDescription& field) {
    const std::string name = field.name.empty() ? std::string("This field") : std::string(field.name);
    const std::string kind = field.kind == ControlKind::IntegerField ? "a whole number" : "a number";
    // A range open at the top (as far as a float goes) is said as "or more".
    if (field.rule.high >= static_cast<double>(FLT_MAX)) {
        return name + " must be " + kind + ", " + BoundText(field.rule.low) + " or more.";
    }
    // An IntegerField named Count with the range 1 to 10 gives "Count must be a whole number from
    // 1 to 10."
    return name + " must be " + kind + " from " + BoundText(field.rule.low) + " to " + BoundText(field.rule.high) + ".";
}

}  // namespace wms
