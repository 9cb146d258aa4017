#pragma once
// The one safe way to replace a file: the new contents go to a temporary file in
// the target's folder, every write is checked, and only a complete, synced file
// is renamed over the target, so a failure (a full disk, a missing folder) leaves
// an earlier file intact. Used by every writer (OutputFile) and by CopyToFile.

#include <string>

#include "toolkit/temporary_files.hpp"

namespace wms {

class FileReplacement {
public:
    // What failed, with the system's error number in error().
    enum class Stage { None, Replace, Create, Write };

    FileReplacement() = default;
    ~FileReplacement();  // removes the temporary file unless committed
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the temporary file beside target (beside the file a symbolic link
    // names, when target is one). Refuses a target that exists and is not a
    // regular file (a folder, a named pipe, a device), a symbolic link that leads
    // to no file (or round in a loop), and a file that the user may not write
    // although the folder would let a new file take its name (Stage::Replace). The new file gets the mode of the
    // file it replaces (and its owner and group where the system allows), or the
    // usual mode of a new file. The temporary file is removed if a signal stops
    // the program before it is put in place (InstallSaveSignalHandlers).
    bool begin(const std::string& target);
    // Writes all n bytes (Stage::Write when they cannot be written).
    bool write(const char* bytes, std::size_t n);
    // Syncs, closes and puts the temporary file in place: renamed over the
    // target, or with Placement::KeepExisting never over an existing file
    // (Stage::Create with EEXIST).
    bool commit(Placement placement = Placement::Replace);

    Stage failedStage() const { return stage_; }
    int error() const { return error_; }
    // Why it failed, as the user is told: what the target is where that is the
    // reason, otherwise the system's text for error().
    std::string reason() const;
    // The file that is replaced (the one a symbolic link names).
    const std::string& target() const { return target_; }

private:
    bool fail(Stage stage, int error);
    bool refuse(std::string reason);
    int fd_ = -1;
    std::string refusal_;  // the reason of a refused target, when errno cannot say it
    std::string target_;
    std::string temporary_;
    Stage stage_ = Stage::None;
    int error_ = 0;
    bool committed_ = false;
};

}  // namespace wms
