// The host's steady clock, read one way by every part of both programs, and
// the sooner of two timeouts. Header only, so that the layers that do not
// link the emulated PC (the capture files, the simulator) share it too.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>

namespace steady {

inline std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whole milliseconds left until `t`; 0 once it has passed.
inline std::int64_t ms_until(std::chrono::steady_clock::time_point t) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(t - std::chrono::steady_clock::now());
  return std::max<std::int64_t>(left.count(), 0);
}

// The sooner of two timeouts, where a negative one sets no limit (and so
// the result is negative only when both are).
template <typename T>
constexpr T sooner(T a, T b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace steady
