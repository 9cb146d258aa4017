// A stopped clock for whole converter runs: loaded with LD_PRELOAD, it answers
// the wall-clock calls of the C library with the moment in WMS_FIXED_TIME
// (seconds since 1970) so that the dates and times a run writes (the .asc
// header, the .wpt defaults) are the same on every day. Without the variable,
// and for every other clock, the calls go to the C library as usual.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

bool FixedMoment(std::time_t& moment) {
    const char* text = std::getenv("WMS_FIXED_TIME");
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    moment = static_cast<std::time_t>(value);
    return true;
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

std::time_t time(std::time_t* result) noexcept {
    std::time_t moment = 0;
    if (!FixedMoment(moment)) {
        static const auto next = Next<std::time_t (*)(std::time_t*)>("time");
        return next(result);
    }
    if (result != nullptr) *result = moment;
    return moment;
}

int clock_gettime(clockid_t clock, struct timespec* result) noexcept {
    std::time_t moment = 0;
    if ((clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE) || !FixedMoment(moment)) {
        static const auto next = Next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
        return next(clock, result);
    }
    result->tv_sec = moment;
    result->tv_nsec = 0;
    return 0;
}

}  // extern "C"
