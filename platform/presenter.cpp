#include "platform/presenter.h"

#include <algorithm>

#include "platform/internal.h"
#include "platform/steady/steady.h"

namespace platform::detail {

void Presenter::set_display(Display* display) {
  display_ = display;
  presented_ = false;
  last_present_ = kNever;
  busy_until_ = kNever;
  whole_block_ = false;
  frame_ = kFrame;
}

bool Presenter::stale() const {
  return !presented_ || video_state().generation != presented_generation_;
}

// A frame after the last present, or a short frame after it once the line
// has been quiet for as long.
std::int64_t Presenter::next_present(const WireClock& clock) const {
  const std::int64_t quiet = std::max({last_present_, clock.last_arrival(), busy_until_}) + kFrame;
  return std::min(last_present_ + (whole_block_ ? std::max(frame_, kBlockFrame) : frame_), quiet);
}

void Presenter::present_now(WireClock& clock) {
  if (!display_) return;
  const Video& v = video_state();
  const std::int64_t start = clock.steady_now(false);
  display_->present(v);
  presented_ = true;
  presented_generation_ = v.generation;
  clock.coarse_moved();
  last_present_ = clock.coarse_now();
  // A draw of 0.1 ms asks for 50 ms until the next; one of 0.5 ms or more reaches the 250 ms
  // limit.
  frame_ = std::clamp((clock.steady_now(false) - start) * kDrawShare, kFrame, kLongestFrame);
}

void Presenter::present_throttled(WireClock& clock) {
  if (display_ && stale() && clock.coarse_now() >= next_present(clock)) present_now(clock);
}

std::int64_t Presenter::before_wait(std::int64_t timeout, WireClock& clock, std::int64_t last_due,
                                    bool whole) {
  busy_until_ = last_due;
  whole_block_ = whole && last_due != kNever;
  if (!display_) return timeout;
  std::int64_t left = next_present(clock) - clock.latest_now();
  if (!stale()) {
    // A block read whole: what comes while the machine sleeps through it
    // is taken at the wake and drawn then, a frame at a time.
    if (!whole_block_ || !clock.paced()) return timeout;
    if (left <= 0) left = kBlockFrame;
    return timeout < 0 ? left : std::min(timeout, left);
  }
  if (!clock.paced() || left <= 0) {
    present_now(clock);
    return timeout;
  }
  return steady::sooner(timeout, left);
}

}  // namespace platform::detail
