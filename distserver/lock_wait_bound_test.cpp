#include "lock_wait_bound.h"

#include <gtest/gtest.h>

#include <optional>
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

}  // namespace
}  // namespace distserver
