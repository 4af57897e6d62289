// A wall clock for the programs under test that starts at FAKETIME ("@2038-06-01 00:00:00",
// local time) and runs on, preloaded as libfaketime is. It stands in for Debian's libfaketime
// where a 32-bit program calls the 64-bit time functions (__time64, __clock_gettime64), which
// that library does not wrap: a 32-bit build of ours, and 32-bit Wine's loader. Built with the project's own time definitions, each function below is the C
// library's entry of that build: clock_gettime is __clock_gettime64 under _TIME_BITS=64. Only
// the wall clock moves; file times and the monotonic clock are the host's.
#include <dlfcn.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using ClockGetTime = int (*)(clockid_t, timespec*);

ClockGetTime real_clock_gettime() {
#if defined(__USE_TIME_BITS64) && __TIMESIZE == 32
  static const auto real = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "__clock_gettime64"));
#else
  static const auto real = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
#endif
  return real;
}

// Seconds from the host's clock to the pinned one, taken at the first call: the process start.
time_t offset() {
  static const time_t seconds = [] {
    const char* pinned = std::getenv("FAKETIME");
    std::tm start{};
    if (!pinned || std::sscanf(pinned, "@%d-%d-%d %d:%d:%d", &start.tm_year, &start.tm_mon, &start.tm_mday,
                               &start.tm_hour, &start.tm_min, &start.tm_sec) != 6) {
      return time_t{0};
    }
    start.tm_year -= 1900;
    start.tm_mon -= 1;
    start.tm_isdst = -1;
    timespec now{};
    real_clock_gettime()(CLOCK_REALTIME, &now);
    return std::mktime(&start) - now.tv_sec;
  }();
  return seconds;
}

bool is_wall_clock(clockid_t clock) { return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE; }

}  // namespace

extern "C" {

int clock_gettime(clockid_t clock, timespec* now) {
  int status = real_clock_gettime()(clock, now);
  if (status == 0 && is_wall_clock(clock)) now->tv_sec += offset();
  return status;
}

time_t time(time_t* now) {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  if (now) *now = wall.tv_sec;
  return wall.tv_sec;
}

int gettimeofday(timeval* now, void*) {
  timespec wall{};
  int status = clock_gettime(CLOCK_REALTIME, &wall);
  *now = {wall.tv_sec, static_cast<suseconds_t>(wall.tv_nsec / 1000)};
  return status;
}

}  // extern "C"
