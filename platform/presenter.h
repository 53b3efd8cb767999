// The presenter: when video memory is drawn on the display. A busy station
// presents at most once a frame; while bytes keep arriving, a frame that
// took long to draw (a whole window scrolled) makes the next one wait
// longer, so that drawing takes a small share of the time; while a block
// that was read whole comes in (the machine sleeps through it), a frame
// lasts at least 40 ms. Once the line has been quiet for a frame, or a key
// came, the short frame holds again.
#pragma once
#include <cstdint>

#include "platform/backends.h"
#include "platform/wire_clock.h"

namespace platform::detail {

class Presenter {
 public:
  void set_display(Display* display);
  bool attached() const { return display_ != nullptr; }
  // Video memory changed since it was last presented (or never was).
  bool stale() const;

  void present_now(WireClock& clock);
  // A busy program still shows on screen now and then.
  void present_throttled(WireClock& clock);
  // Before a wait: the screen shows what changed, at most once a frame.
  // When the last frame is too recent the wait (timeout_ns, -1 for none)
  // ends when the next one is due, so the screen is never stale for
  // longer. Unpaced (headless tests) every wait presents. `last_due`: the
  // wire time the last byte queued is due at (kNever for none); until then
  // the line is not quiet, though nothing arrives while the machine sleeps.
  // `whole`: those bytes are a block read whole, not a line that streams,
  // and a key ends the wait.
  std::int64_t before_wait(std::int64_t timeout_ns, WireClock& clock, std::int64_t last_due,
                           bool whole);
  // What a key brings shows within a frame, whatever the line cost to draw.
  void key_came() {
    frame_ = kFrame;
    whole_block_ = false;
  }

 private:
  static constexpr std::int64_t kFrame = 16 * kMs;
  static constexpr std::int64_t kBlockFrame = 40 * kMs;
  static constexpr std::int64_t kDrawShare = 500;
  static constexpr std::int64_t kLongestFrame = 250 * kMs;

  std::int64_t next_present(const WireClock& clock) const;

  Display* display_ = nullptr;
  bool presented_ = false;
  std::uint64_t presented_generation_ = 0;
  std::int64_t last_present_ = kNever;
  std::int64_t frame_ = kFrame;       // the least time until the next present
  std::int64_t busy_until_ = kNever;  // the last byte queued at the last wait is due then
  bool whole_block_ = false;          // and they are a block read whole
};

}  // namespace platform::detail
