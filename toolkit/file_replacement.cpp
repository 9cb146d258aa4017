#include "toolkit/file_replacement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace wms {

namespace {

// The temporary file's name: hidden beside the target, or a short name in the
// same folder when the target's own name is too long to extend.
std::string TemporaryName(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    if (name.size() + 8 > NAME_MAX || temporary.size() > 4000) temporary = folder + ".waymarkshift.XXXXXX";
    return temporary;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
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
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            // Write beside the real file when the name is a link to one.
            char resolved[PATH_MAX];
            if (::realpath(target.c_str(), resolved) != nullptr) target_ = resolved;
        }
        if (::stat(target_.c_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) return fail(Stage::Replace, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
            mode = info.st_mode & 07777;
        }
    }
    std::string pattern = TemporaryName(target_);
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) return fail(Stage::Create, errno);
    temporary_ = pattern;
    ::fchmod(fd_, mode);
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

bool FileReplacement::commit() {
    if (fd_ < 0 || stage_ != Stage::None) return false;
    if (::fsync(fd_) != 0) fail(Stage::Write, errno);
    if (::close(fd_) != 0) fail(Stage::Write, errno);
    fd_ = -1;
    if (stage_ != Stage::None) return false;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(Stage::Create, errno);
    committed_ = true;
    return true;
}

}  // namespace wms
