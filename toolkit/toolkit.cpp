#include "toolkit/toolkit.hpp"

#include "toolkit/file_replacement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace wms {

namespace {

std::vector<std::string> g_arguments;
std::optional<std::string> g_programFileForTesting;

}  // namespace

std::string JustifyLeft(std::string_view text) {
    std::string result(TrimLeft(text));
    result.append(text.size() - result.size(), ' ');
    return result;
}

namespace {

// A file descriptor closed when it goes out of scope.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool Failed(std::string* error, const char* what, const std::string& path, const std::string& reason) {
    if (error != nullptr) *error = std::string(what) + " " + path + ": " + reason;
    return false;
}

bool Failed(std::string* error, const char* what, const std::string& path, int code) {
    return Failed(error, what, path, std::string(std::strerror(code)));
}

// Copies everything from the descriptor into the replacement; false with
// *readError set when reading failed, false alone when writing failed.
bool CopyBytes(int from, FileReplacement& to, int* readError) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *readError = errno;
            return false;
        }
        if (got == 0) return true;
        if (!to.write(buffer, static_cast<std::size_t>(got))) return false;
    }
}

}  // namespace

bool CopyToFile(const std::string& source, const std::string& target, std::string* error, Placement placement) {
    FileHandle in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return Failed(error, "Cannot read", source, errno);
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) return Failed(error, "Cannot read", source, errno);
    if (S_ISDIR(info.st_mode)) return Failed(error, "Cannot read", source, EISDIR);

    // The copy is complete or not made at all.
    FileReplacement copy;
    if (!copy.begin(target)) return Failed(error, "Cannot create", target, copy.reason());
    int readError = 0;
    if (!CopyBytes(in.get(), copy, &readError)) {
        return readError != 0 ? Failed(error, "Cannot read", source, readError)
                              : Failed(error, "Cannot write", target, copy.error());
    }
    if (!copy.commit(placement)) return Failed(error, "Cannot write", target, copy.error());
    return true;
}

void SetCommandArguments(int argc, char** argv) { g_arguments.assign(argv, argv + argc); }

void SetProgramFileForTesting(std::optional<std::string> path) { g_programFileForTesting = std::move(path); }

std::string CommandArgument(int n) {
    if (n == 0 && g_programFileForTesting) return *g_programFileForTesting;
    if (n == 0) {
        // The program file's full path, independent of how it was started.
        std::vector<char> buffer(4096);
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        if (length > 0) return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    if (n >= 0 && static_cast<std::size_t>(n) < g_arguments.size()) return g_arguments[static_cast<std::size_t>(n)];
    return {};
}

}  // namespace wms
