#include "sim/device.h"

#include <algorithm>

namespace sim {

Timing Timing::for_rate(unsigned baud) {
  Timing t;
  if (baud == 0) baud = 9600;
  t.char_ms = 11000.0 / baud;
  // A few characters' time at slow rates; never below what a busy host needs.
  t.turnaround = std::max<Millis>(20, static_cast<Millis>(3 * t.char_ms));
  t.answer = std::max<Millis>(1000, static_cast<Millis>(50 * t.char_ms));
  return t;
}

}  // namespace sim
