#include "toolkit/file_replacement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "toolkit/temporary_files.hpp"

namespace wms {

namespace {

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// What a file that is not a regular file is, for the message that refuses it.
std::string KindOfFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Why a symbolic link that realpath could not follow is not written through.
std::string BrokenLinkReason(const std::string& link, int error) {
    std::string points;
    char text[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), text, sizeof text - 1);
    if (length > 0) points = " to \"" + std::string(text, static_cast<std::size_t>(length)) + "\"";
    if (error == ELOOP) return "It is a symbolic link" + points + " that leads round in a loop.";
    if (error == ENOENT || error == ENOTDIR) {
        return "It is a symbolic link" + points +
               ", which leads to no file. Nothing is made where it points: give the name of the file itself.";
    }
    return "It is a symbolic link" + points + " that cannot be followed: " + std::strerror(error);
}

}  // namespace

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) RemoveTemporaryFile(temporary_);
}

std::string FileReplacement::reason() const { return refusal_.empty() ? std::strerror(error_) : refusal_; }

bool FileReplacement::refuse(std::string reason) {
    if (stage_ == Stage::None) refusal_ = std::move(reason);
    return fail(Stage::Replace, EINVAL);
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
            // Write beside the real file when the name is a link to one. A link
            // that leads nowhere is neither replaced by a file of ours nor
            // followed to make a file wherever it points.
            char resolved[PATH_MAX];
            if (::realpath(target.c_str(), resolved) == nullptr) return refuse(BrokenLinkReason(target, errno));
            target_ = resolved;
        }
        if (::stat(target_.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) return fail(Stage::Replace, EISDIR);
            if (!S_ISREG(info.st_mode)) {
                const std::string it = target_ == target ? "It is " : "It is a symbolic link to \"" + target_ + "\", ";
                return refuse(it + KindOfFile(info.st_mode) +
                              ", not a regular file: a save replaces only a regular file, or makes a new one.");
            }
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
