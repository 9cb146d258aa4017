#include "toolkit/temporary_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>

namespace wms {

namespace {

// The longest file name Linux file systems take.
constexpr std::size_t kNameMax = NAME_MAX;
// What the temporary name adds to the target's name: the leading dot and ".XXXXXX".
constexpr std::size_t kTemporaryAddition = 8;
// A temporary path longer than this uses a short name of its own instead.
constexpr std::size_t kLongestTemporaryPath = PATH_MAX - 64;

// The names of the temporary files held for the signal handlers. A save holds
// one at a time (the overlay's bitmap is copied after the overlay is in place);
// sessions on several threads save at once, so there is a slot for each of many.
// A slot is written only with the save signals blocked, so a handler on this
// thread never sees half a name, and under g_heldLock, so two threads never
// take one slot; a name is in place before its slot is marked held.
constexpr int kSlotCount = 64;
char g_heldNames[kSlotCount][PATH_MAX];
volatile sig_atomic_t g_held[kSlotCount];
std::mutex g_heldLock;

// Every signal whose default action ends the program (with or without a core
// file), besides SIGKILL, which no program can catch. The real-time signals
// SIGRTMIN to SIGRTMAX end it too.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                  SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// The signals a save is guarded against.
sigset_t SaveSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
    return set;
}

// Blocks the save signals for its lifetime.
class SaveSignalsBlocked {
public:
    SaveSignalsBlocked() {
        const sigset_t set = SaveSignals();
        ::sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SaveSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SaveSignalsBlocked(const SaveSignalsBlocked&) = delete;
    SaveSignalsBlocked& operator=(const SaveSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

void Hold(const std::string& name) {
    if (name.size() >= PATH_MAX) return;
    const std::lock_guard<std::mutex> lock(g_heldLock);
    for (int i = 0; i < kSlotCount; ++i) {
        if (g_held[i] == 0) {
            std::memcpy(g_heldNames[i], name.c_str(), name.size() + 1);
            std::atomic_signal_fence(std::memory_order_release);
            g_held[i] = 1;
            return;
        }
    }
}

void Forget(const std::string& name) {
    SaveSignalsBlocked blocked;
    const std::lock_guard<std::mutex> lock(g_heldLock);
    for (int i = 0; i < kSlotCount; ++i) {
        if (g_held[i] != 0 && name == g_heldNames[i]) {
            g_held[i] = 0;
            return;
        }
    }
}

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void RemoveHeldFilesAndEnd(int signal) {
    for (int i = 0; i < kSlotCount; ++i) {
        if (g_held[i] != 0) ::unlink(g_heldNames[i]);
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // Delivered with the default action as soon as this handler returns.
    ::raise(signal);
}

}  // namespace

int CreateTemporaryBeside(const std::string& target, std::string& temporary) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.size() + kTemporaryAddition > kNameMax) name.resize(kNameMax - kTemporaryAddition);
    temporary = folder + "." + name + ".XXXXXX";
    if (temporary.size() > kLongestTemporaryPath) temporary = folder + ".waymarkshift.XXXXXX";

    SaveSignalsBlocked blocked;
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd >= 0) Hold(temporary);
    return fd;
}

bool PlaceTemporaryFile(const std::string& temporary, const std::string& target, Placement placement) {
    int result = 0;
    if (placement == Placement::Replace) {
        result = std::rename(temporary.c_str(), target.c_str());
    } else {
        result = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: a hard link never
            // replaces anything either.
            result = ::link(temporary.c_str(), target.c_str());
            if (result == 0) ::unlink(temporary.c_str());
        }
    }
    if (result != 0) {
        const int error = errno;
        RemoveTemporaryFile(temporary);
        errno = error;
        return false;
    }
    Forget(temporary);
    return true;
}

void RemoveTemporaryFile(const std::string& temporary) {
    ::unlink(temporary.c_str());
    Forget(temporary);
}

void InstallSaveSignalHandlers() {
    const sigset_t saveSignals = SaveSignals();
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&saveSignals, signal) != 1) continue;
        // A signal ignored (as nohup leaves SIGHUP) or handled by someone else
        // (a sanitizer's SIGSEGV) keeps what it does.
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) != 0 ||
            previous.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = RemoveHeldFilesAndEnd;
        action.sa_mask = saveSignals;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace wms
