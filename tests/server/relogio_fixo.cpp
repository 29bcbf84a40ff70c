// The wall clock held at one instant for a whole process (LD_PRELOAD, the instant in seconds since
// 1970 in RELP_RELOGIO_FIXO), so two runs of erphost print the same date and time on their pages and
// hand the same SYSDATE to their database. The steady clocks keep running: waits still end.
#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>

#include <cstdlib>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

time_t Fixo() {
    static const time_t t = [] {
        const char* v = std::getenv("RELP_RELOGIO_FIXO");
        return v ? static_cast<time_t>(std::strtoll(v, nullptr, 10)) : static_cast<time_t>(0);
    }();
    return t;
}

bool Parede(clockid_t id) { return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE; }

}  // namespace

extern "C" {

int clock_gettime(clockid_t id, timespec* ts) noexcept {
    if (Parede(id) && Fixo() != 0) {
        ts->tv_sec = Fixo();
        ts->tv_nsec = 0;
        return 0;
    }
    static const auto next = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return next(id, ts);
}

int gettimeofday(timeval* tv, void*) noexcept {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = static_cast<suseconds_t>(ts.tv_nsec / 1000);
    return 0;
}

time_t time(time_t* out) noexcept {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    if (out) *out = ts.tv_sec;
    return ts.tv_sec;
}

}  // extern "C"
