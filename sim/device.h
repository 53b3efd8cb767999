// A simulated device as the main loop drives it: bytes from the line go in,
// bytes for the line come out, and it is woken at the deadline it names.
// Time is passed in (milliseconds of a monotonic clock), so that tests run
// a device without waiting.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace sim {

using Millis = std::int64_t;
inline constexpr Millis kNever = std::numeric_limits<Millis>::max();

// How long the device waits for the other side, from the line's rate.
struct Timing {
  // One character: start bit, 8 data bits, 2 stop bits.
  double char_ms = 11000.0 / 9600;
  // For an answer to a bid or a record, and between the characters of a block.
  Millis answer = 1000;
  // Quiet time after an exchange before the device bids again.
  Millis turnaround = 20;
  // Pause after an exchange that failed.
  Millis backoff = 150;

  // Time for the other side to take n characters from the line and answer.
  Millis answer_after(std::size_t n) const {
    return answer + static_cast<Millis>(3.0 * static_cast<double>(n) * char_ms);
  }
  static Timing for_rate(unsigned baud);
};

class Device {
 public:
  virtual ~Device() = default;
  virtual void receive(std::uint8_t byte, Millis now) = 0;
  // Runs what is due at `now`.
  virtual void tick(Millis now) = 0;
  // When tick has something to do next; kNever if nothing is scheduled.
  virtual Millis deadline() const = 0;
  // What the device has sent since the last call.
  std::string take_output() { return std::exchange(out_, {}); }

 protected:
  std::string out_;
};

}  // namespace sim
