#pragma once
// The temporary files a save writes beside its target before putting them in
// place, and their removal when a signal stops the program in the middle of a save.
//
// A temporary file is hidden (its name starts with a dot), lies in the target's
// folder (so that putting it in place is a rename on one file system) and is
// named after the target, cut so that the name fits whatever the target's own
// name is. From its creation until it is put in place or removed, its name is
// held where the handlers of InstallSaveSignalHandlers find it.

#include <string>

namespace wms {

// Creates a new, empty temporary file beside target. Returns its descriptor and
// sets temporary to its name, or returns -1 with errno saying why.
int CreateTemporaryBeside(const std::string& target, std::string& temporary);

// How a finished temporary file takes its target's name.
enum class Placement {
    Replace,       // an existing file of that name is replaced
    KeepExisting,  // an existing file (or anything else) of that name is never replaced
};

// Puts the finished temporary file in place and stops holding its name. On
// failure the temporary file is removed and errno says why (EEXIST: with
// KeepExisting, something of that name was there).
bool PlaceTemporaryFile(const std::string& temporary, const std::string& target, Placement placement);

// Removes a temporary file that is not to be placed and stops holding its name.
void RemoveTemporaryFile(const std::string& temporary);

// Installs handlers of every signal that ends the program (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, the real-time signals, ...) that remove
// every temporary file held and then end the program by the same signal, as it
// would have ended without them. A signal that was ignored when the program
// started (as nohup leaves SIGHUP) stays ignored, and one that already has a
// handler keeps it. SIGKILL cannot be caught: it leaves its temporary file.
void InstallSaveSignalHandlers();

}  // namespace wms
