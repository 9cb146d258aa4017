#pragma once
// The toolkit's text and file operations, which need no window: text helpers,
// safe file copies and the program's command arguments. The operations that
// show something to the user are in toolkit/dialogs/dialogs.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/message_icon.hpp"
#include "toolkit/temporary_files.hpp"
#include "toolkit/text.hpp"

namespace wms {

// ------------------------------------------------ pure operations

// Moves leading blanks to the end (same length).
std::string JustifyLeft(std::string_view text);
// Copies source to target, creating or replacing it; an empty source gives an
// empty target. The copy is complete or not made at all: returns false when it
// could not be made, with *error naming the file that failed and the system's
// reason ("Cannot read /x/default_symbol.bmp: No such file or directory").
// With Placement::KeepExisting an existing target is never replaced, even one
// created while the copy was being written: the copy then fails with "File exists".
bool CopyToFile(const std::string& source, const std::string& target, std::string* error = nullptr,
                Placement placement = Placement::Replace);
// n = 0 gives the program file's full path; other n give the command-line argument.
std::string CommandArgument(int n);
// Records argv for CommandArgument (called by main).
void SetCommandArguments(int argc, char** argv);
// Makes CommandArgument(0) give this path until cleared with std::nullopt, so
// that a test can start the program as if it were installed elsewhere.
void SetProgramFileForTesting(std::optional<std::string> path);

}  // namespace wms
