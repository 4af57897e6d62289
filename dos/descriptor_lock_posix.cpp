#include <signal.h>
#include <sys/file.h>
#include <sys/time.h>

#include <cerrno>

#include "error_codes.h"
#include "host_posix.h"

namespace dos {
namespace {

// How often a bounded wait looks at the clock.
constexpr suseconds_t kTickMicroseconds = 50'000;

void on_tick(int) {}

// While it lives, a timer's signal every tick, unblocked and without SA_RESTART, so that a
// blocking flock returns now and then to look at the clock. It ticks again and again: a tick
// that comes before the call blocks is followed by another.
class WaitTicks {
 public:
  WaitTicks() {
    struct sigaction action {};
    action.sa_handler = on_tick;
    sigemptyset(&action.sa_mask);
    sigset_t tick_signal;
    sigemptyset(&tick_signal);
    sigaddset(&tick_signal, SIGALRM);
    const itimerval tick{{0, kTickMicroseconds}, {0, kTickMicroseconds}};
    armed_ = ::sigaction(SIGALRM, &action, &previous_action_) == 0 &&
             ::sigprocmask(SIG_UNBLOCK, &tick_signal, &previous_mask_) == 0 &&
             ::setitimer(ITIMER_REAL, &tick, &previous_timer_) == 0;
  }
  ~WaitTicks() {
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
    ::sigaction(SIGALRM, &previous_action_, nullptr);
  }
  WaitTicks(const WaitTicks&) = delete;
  WaitTicks& operator=(const WaitTicks&) = delete;

  bool armed() const { return armed_; }

 private:
  struct sigaction previous_action_ {};
  sigset_t previous_mask_{};
  itimerval previous_timer_{};
  bool armed_ = false;
};

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace

Status lock_descriptor(int fd, bool wait) {
  while (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return kLockViolation;
    if (errno != EINTR) return error_from_errno(errno, "flock");
  }
  return kOk;
}

// The run waits in the kernel, not by trying again: it is listed as the lock's waiter and
// takes the lock the moment its holder lets go.
Status lock_descriptor_within(int fd, std::chrono::milliseconds bound, std::chrono::milliseconds& waited) {
  const auto start = std::chrono::steady_clock::now();
  waited = std::chrono::milliseconds(0);
  Status first = lock_descriptor(fd, false);
  if (first != kLockViolation || bound <= std::chrono::milliseconds(0)) return first;
  WaitTicks ticks;
  if (!ticks.armed()) return error_from_errno(errno, "setitimer");
  for (;;) {
    const int result = ::flock(fd, LOCK_EX);
    const int error = errno;
    waited = since(start);
    if (result == 0) return kOk;
    if (error != EINTR) return error_from_errno(error, "flock");
    if (waited >= bound) return kLockViolation;
  }
}

}  // namespace dos
