#include "paths/rates.h"

#include <charconv>

#include "paths/echoed.h"

namespace paths {
namespace {

constexpr long kClock = 115200;
constexpr long kMostDivisor = 0xFFFF;

}  // namespace

std::uint16_t rate_divisor(long rate) {
  if (rate < 1 || rate > kClock) return 0;
  // The largest divisor not above 115200 / rate that the latch holds; any
  // that gives the rate gives it with this one too.
  const long d = kClock / rate < kMostDivisor ? kClock / rate : kMostDivisor;
  if (kClock / d != rate) return 0;
  return static_cast<std::uint16_t>(d);
}

bool parse_rate(std::string_view text, std::uint32_t& rate, std::string& error) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || p != end || value < 1) {
    error = echoed(text) + " is not a bit rate (a whole number, 115200 divided by one)";
    return false;
  }
  if (rate_divisor(value)) {
    rate = static_cast<std::uint32_t>(value);
    return true;
  }
  std::string nearest;
  if (value > kClock) {
    nearest = "the fastest is 115200";
  } else {
    // 115200 / d is above the value, 115200 / (d + 1) below it.
    const long d = kClock / value;
    nearest = "the nearest are " + std::to_string(kClock / (d + 1)) + " and " +
              std::to_string(kClock / d);
  }
  error = echoed(text) + " is not a rate of the serial port (115200 divided by a whole number); " +
          nearest;
  return false;
}

}  // namespace paths
