#pragma once
// The rules a dialog field applies while the user edits it: which typed
// characters it takes (and shows in capitals), how long its text may grow, and
// whether its value may leave the field. Every backend asks these functions, so
// the window and the scripted tests accept and refuse exactly the same input.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "toolkit/resources.hpp"

namespace wms {

// What typing one character into a field does.
struct TypedKey {
    bool accepted = false;  // false: the key is refused and the backend beeps
    char shown = 0;         // the character the field takes when accepted
};

// Typing `typed` into `field`, whose text holds `lengthAfterSelection` characters
// once the selected part (which the typed character replaces) is removed.
//   text fields: printable ASCII; letters in capitals where the field wants them;
//   integer fields: the digits, "+" and "-";
//   real fields: also "." and "E" (a typed "e" becomes "E");
//   a read-only field takes nothing; a full field takes nothing more.
TypedKey TypeIntoField(const ControlDescription& field, char typed, std::size_t lengthAfterSelection);

// The text an editable field holds when the program sets it or the user pastes
// it: the characters the field would refuse are dropped, letters shown in
// capitals where wanted, cut at the length limit. Other controls keep the text.
std::string FieldTextFor(const ControlDescription& field, std::string_view text);

// Whether the field may lose the focus holding this text: false when a number
// field with a range holds a number outside it (or text that is no number). An
// empty field, and every field without a range, may always lose the focus.
bool FieldMayLoseFocus(const ControlDescription& field, std::string_view text);

// Whether the dialog has a Cancel button (Escape and the close button then cancel).
bool HasCancelButton(const DialogDescription& dialog);

// The first field of the dialog (in Tab order) whose text, as textOf gives it,
// is outside its range; nullptr when OK may close the dialog.
const ControlDescription* FirstFieldOutOfRange(const DialogDescription& dialog,
                                               const std::function<std::string(int fieldId)>& textOf);

// The message shown when OK meets a field outside its range: the field's name
// and the values it takes ("Symbol must be a whole number from 0 to 19.").
std::string OutOfRangeMessage(const ControlDescription& field);

}  // namespace wms
