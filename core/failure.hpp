#pragma once
// The one error path. Every failure the user is told of goes through
// ReportFailure: it shows the message box, records the kind of failure (the
// command-line converter turns it into its exit status) and, for the kinds after
// which the run must not go on, sets QuitRequested.

#include <string_view>

#include "toolkit/toolkit.hpp"

namespace wms {

// What the hint line of a data error report says.
enum class DataErrorMode {
    Range,    // the hint is the valid range, shown as it is
    Format,   // shown as "Correct format is: " and the hint
    Reading,  // shown as "Reading: " and the hint
};

// Kinds of failure, from the least serious to the most: when several happen,
// the most serious is the one recorded.
enum class FailureKind {
    None,
    DataError,         // a malformed record in an input; the run ends after the command
    StorageLimit,      // an input holds more entries than the table; the run ends after the command
    ProgramError,      // a routine was called with a value no caller passes; the run ends
    UnwritableEntry,   // an entry holds a value the output's format cannot hold; nothing is saved
    UnsupportedType,   // a file's extension selects no reader or writer
    InputUnreadable,   // an input could not be opened or read
    OutputUnwritable,  // the output could not be created or written
};

// Whether the run ends (QuitRequested) after a failure of this kind.
bool EndsTheRun(FailureKind kind);

// Shows the box (OK only, with the icon, text and title given), records the kind
// and sets QuitRequested when the kind ends the run. A failure found in a record
// of an input names the input and the record's line (or, in a binary file, its
// number) as the source of the box: the command line prints it before the
// message as "FILE:LINE:"; the window's box shows the text alone.
void ReportFailure(FailureKind kind, MessageIcon icon, std::string_view text, std::string_view title);

// The most serious failure since the reset or the last ClearRecordedFailure().
FailureKind RecordedFailure();
void ClearRecordedFailure();

}  // namespace wms
