#pragma once
// The one safe way to replace a file: the new contents go to a temporary file in
// the target's folder, every write is checked, and only a complete, synced file
// is renamed over the target, so a failure (a full disk, a missing folder) leaves
// an earlier file intact. Used by every writer (OutputFile) and by CopyToFile.

#include <string>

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
    // regular file (Stage::Replace). The new file gets the mode of the file it
    // replaces, or the usual mode of a new file.
    bool begin(const std::string& target);
    // Writes all n bytes (Stage::Write when they cannot be written).
    bool write(const char* bytes, std::size_t n);
    // Syncs, closes and renames the temporary file over the target.
    bool commit();

    Stage failedStage() const { return stage_; }
    int error() const { return error_; }
    // The file that is replaced (the one a symbolic link names).
    const std::string& target() const { return target_; }

private:
    bool fail(Stage stage, int error);
    int fd_ = -1;
    std::string target_;
    std::string temporary_;
    Stage stage_ = Stage::None;
    int error_ = 0;
    bool committed_ = false;
};

}  // namespace wms
