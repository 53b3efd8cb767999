#include "record/status_pace.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace record {
namespace {

// One wait after the other on a manual clock: what the screen is told and
// how soon the wait must end for it.
TEST(StatusPace, DrawnAtMostOnceAFrameHiddenAtOnce) {
  constexpr std::int64_t kFrame = StatusPace::kEveryMs;
  struct Step {
    const char* what;
    std::uint64_t generation;
    bool drawn;
    std::int64_t now;
    bool tell;
    std::int64_t wait;  // what is left of a wait that was 100 ms
  };
  const Step steps[] = {
      {"unchanged", 0, true, 1000, false, 100},
      {"the first change at once", 1, true, 1000, true, 100},
      {"told already", 1, true, 1001, false, 100},
      {"too soon after the last", 2, true, 1005, false, kFrame - 5},
      {"still too soon", 3, true, 1015, false, 1},
      {"a frame later: the newest", 3, true, 1000 + kFrame, true, 100},
      {"hidden: at once", 4, false, 1001 + kFrame, true, 100},
      {"hidden again", 5, false, 1002 + kFrame, true, 100},
      {"drawn again: a frame after the last drawn", 6, true, 1003 + kFrame, false, kFrame - 3},
      {"late wait", 6, true, 1000 + 5 * kFrame, true, 100},
  };
  StatusPace pace;
  for (const Step& s : steps) {
    std::int64_t wait = 100;
    EXPECT_EQ(pace.tell(s.generation, s.drawn, s.now, wait), s.tell) << s.what;
    EXPECT_EQ(wait, s.wait) << s.what;
  }
  std::int64_t none = -1;
  EXPECT_FALSE(pace.tell(7, true, 1001 + 5 * kFrame, none));
  EXPECT_EQ(none, kFrame - 1) << "a wait without a limit gets one";
}

}  // namespace
}  // namespace record
