// When the screen hears that the status row changed. Hidden, at once: the
// row only learns that its text is out of date (the terminal makes the
// text once there is room). Drawn, the row changes at most as often as the
// screen's frames: a change that comes sooner than a frame after the last
// waits for it, and the station's wait ends in time to draw it.
#pragma once
#include <cstdint>

namespace record {

class StatusPace {
 public:
  static constexpr std::int64_t kEveryMs = 16;

  // At each wait of the station, with the row's generation, whether the
  // row is drawn and the time on a steady clock: true if the screen is to
  // be told now. A change held back makes `wait_ms` (-1: no limit) no
  // later than when it is due.
  bool tell(std::uint64_t generation, bool drawn, std::int64_t now_ms, std::int64_t& wait_ms);

 private:
  std::uint64_t shown_ = 0;  // the generation the screen last heard of
  std::int64_t due_ = 0;     // the next change is not told before
};

}  // namespace record
