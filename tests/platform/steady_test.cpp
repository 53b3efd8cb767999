#include "platform/steady/steady.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

// A negative timeout sets no limit: it never wins over one that is set.
TEST(Steady, SoonerOfTwoTimeouts) {
  struct Case {
    std::int64_t a, b, sooner;
  };
  const Case cases[] = {
      {-1, -1, -1}, {-1, 5, 5}, {5, -1, 5}, {3, 5, 3}, {5, 3, 3}, {0, -1, 0}, {-1, 0, 0}, {0, 7, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(steady::sooner(c.a, c.b), c.sooner) << c.a << ", " << c.b;
  }
}

TEST(Steady, MillisecondsUntilNeverBelowZero) {
  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(steady::ms_until(now - std::chrono::seconds(5)), 0);
  const std::int64_t left = steady::ms_until(now + std::chrono::seconds(5));
  EXPECT_GT(left, 4000);
  EXPECT_LE(left, 5000);
}

}  // namespace
