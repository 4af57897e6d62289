#include "lock_wait_bound.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace distserver {
namespace {

// Whole seconds; anything else an operator might write by mistake waits the default, never
// for ever nor not at all.
TEST(LockWaitBound, WholeSecondsElseTheDefault) {
  struct Case {
    std::optional<std::string_view> value;
    std::chrono::seconds bound;
  };
  const Case cases[] = {
      {std::nullopt, kDefaultLockWait}, {"", kDefaultLockWait},     {"2", std::chrono::seconds(2)},
      {"0", std::chrono::seconds(0)},   {"2678400", std::chrono::seconds(2678400)},
      {"2678401", kDefaultLockWait},    {"-1", kDefaultLockWait},   {"10s", kDefaultLockWait},
      {" 5", kDefaultLockWait},         {"1.5", kDefaultLockWait},  {"99999999999999999999", kDefaultLockWait},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value.value_or("(unset)")));
    EXPECT_EQ(lock_wait_bound(c.value), c.bound);
  }
}

// The wait in tenths of a second, cut, not rounded: the run says no more than it waited.
TEST(LockWaitBound, FailureNamesTheHolderAndTheWait) {
  struct Case {
    std::optional<dos::LockHolder> holder;
    std::chrono::milliseconds waited;
    std::string text;
  };
  const Case cases[] = {
      {std::nullopt, std::chrono::milliseconds(1299),
       "held by another process through the run's wait of 1.2 s (DISTSERVER_LOCK_WAIT)"},
      {dos::LockHolder{4242, "distserver", std::nullopt}, std::chrono::milliseconds(600000),
       "held by process 4242 (distserver) through the run's wait of 600.0 s (DISTSERVER_LOCK_WAIT)"},
      {dos::LockHolder{7, "", std::nullopt}, std::chrono::milliseconds(99),
       "held by process 7 through the run's wait of 0.0 s (DISTSERVER_LOCK_WAIT)"},
  };
  for (const Case& c : cases) EXPECT_EQ(lock_wait_failure(c.holder, c.waited), c.text);
}

}  // namespace
}  // namespace distserver
