#include "platform/clock.h"

#include <ctime>

#include "platform/internal.h"

namespace platform {

namespace {

class HostClock : public Clock {
 public:
  long seconds() override { return static_cast<long>(std::time(nullptr)); }
  int ms_to_next_second() override {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 1000;
    return 1000 - static_cast<int>(now.tv_nsec / 1000000);
  }
};

}  // namespace

long seconds() { return detail::clock().seconds(); }

namespace detail {

Clock& default_clock() {
  static HostClock clock;
  return clock;
}

}  // namespace detail

}  // namespace platform
