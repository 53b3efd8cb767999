#include "host/clock.h"

#include <ctime>

namespace host {

long RealClock::seconds() { return static_cast<long>(std::time(nullptr)); }

int RealClock::ms_to_next_second() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // time() reads the coarse clock, which may lag a tick behind; wake a
  // little after the turn so that seconds() has moved when we look.
  constexpr long kMarginMs = 10;
  return static_cast<int>(1000 - now.tv_nsec / 1000000L + kMarginMs);
}

namespace {
std::int64_t read(clockid_t id) {
  timespec now{};
  ::clock_gettime(id, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
}  // namespace

std::int64_t RealClock::nanoseconds() { return read(CLOCK_MONOTONIC); }
std::int64_t RealClock::coarse_nanoseconds() { return read(CLOCK_MONOTONIC_COARSE); }

}  // namespace host
