/*
 * Reads the time through detail::clock() and supplies a default clock built on the host's own time
 * functions.
 */
#include "platform/clock.h"

#include <ctime>

#include "platform/internal.h"
#include "platform/steady/steady.h"

namespace platform {

namespace {

class HostClock : public Clock {
 public:
  long seconds() override { return static_cast<long>(std::time(nullptr)); }
  int ms_to_next_second() override {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 1000;
    // At 250 ms into a second this gives 750; the result stays within 1 to 1000, never 0.
    return 1000 - static_cast<int>(now.tv_nsec / 1000000);
  }
  std::int64_t nanoseconds() override { return steady::now_ns(); }
};

}  // namespace

long seconds() {
  detail::note_clock_read();
  return detail::clock().seconds();
}

namespace detail {

Clock& default_clock() {
  static HostClock clock;
  return clock;
}

}  // namespace detail

}  // namespace platform
