#include "toolkit/file_replacement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "toolkit/temporary_files.hpp"

namespace wms {

namespace {

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) RemoveTemporaryFile(temporary_);
}

bool FileReplacement::fail(Stage stage, int error) {
    if (stage_ == Stage::None) {
        stage_ = stage;
        error_ = error;
    }
    return false;
}

bool FileReplacement::begin(const std::string& target) {
    target_ = target;
    struct stat info {};
    mode_t mode = NewFileMode();
    bool exists = false;
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            // Write beside the real file when the name is a link to one.
            char resolved[PATH_MAX];
            if (::realpath(target.c_str(), resolved) != nullptr) target_ = resolved;
        }
        if (::stat(target_.c_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) return fail(Stage::Replace, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
            // A file the user may not write is not replaced either ("Permission
            // denied", as other tools say), although the folder would allow it.
            if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return fail(Stage::Replace, errno);
            mode = info.st_mode & 07777;
            exists = true;
        }
    }
    fd_ = CreateTemporaryBeside(target_, temporary_);
    if (fd_ < 0) {
        temporary_.clear();
        return fail(Stage::Create, errno);
    }
    if (exists && ::fchown(fd_, info.st_uid, info.st_gid) != 0) {
        // Only root may give a file away; others keep at least the group if they belong to it.
        if (::fchown(fd_, static_cast<uid_t>(-1), info.st_gid) != 0) {
            // Owned by whoever saves, as a new file would be.
        }
    }
    ::fchmod(fd_, mode);  // after fchown, which may clear set-id bits
    return true;
}

bool FileReplacement::write(const char* bytes, std::size_t n) {
    if (fd_ < 0 || stage_ != Stage::None) return false;
    while (n > 0) {
        const ssize_t written = ::write(fd_, bytes, n);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return fail(Stage::Write, errno);
        if (written == 0) return fail(Stage::Write, ENOSPC);
        bytes += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

bool FileReplacement::commit(Placement placement) {
    if (fd_ < 0 || stage_ != Stage::None) return false;
    if (::fsync(fd_) != 0) fail(Stage::Write, errno);
    if (::close(fd_) != 0) fail(Stage::Write, errno);
    fd_ = -1;
    if (stage_ != Stage::None) return false;
    if (!PlaceTemporaryFile(temporary_, target_, placement)) {
        temporary_.clear();  // removed already
        return fail(Stage::Create, errno);
    }
    committed_ = true;
    return true;
}

}  // namespace wms
