#include "platform/wire_clock.h"

#include <algorithm>

#include "platform/internal.h"
#include "platform/steady/steady.h"

namespace platform::detail {

namespace {

// The machine does not sleep past the last byte queued, so an answer to it
// goes out on time, unless the peer keeps writing: after a wait of
// kTopUpChars or more the queue is topped up, and while that keeps up with
// the line it streams and the machine sleeps the whole lag.
constexpr std::int64_t kTopUpChars = 16;

}  // namespace

Clock& WireClock::clock() { return clock_ ? *clock_ : default_clock(); }

void WireClock::forget(Uarts& uarts) {
  clock_seen_ = kNever;
  last_arrival_ = kNever;
  wire_ = clock().nanoseconds();
  for (auto& u : uarts) u.forget_wire_time();
}

std::int64_t WireClock::fine_now() {
  clock_seen_ = clock().nanoseconds();
  return clock_seen_;
}

std::int64_t WireClock::coarse_now() {
  if (!coarse_valid_) {
    coarse_ = steady_now(true);
    coarse_valid_ = true;
  }
  return coarse_;
}

std::int64_t WireClock::steady_now(bool coarse) {
  const std::int64_t t = coarse ? clock().coarse_nanoseconds() : clock().nanoseconds();
  if (t >= 0) return t;
  return steady::now_ns();
}

Due WireClock::due(const Uarts& uarts) {
  Due d;
  if (wire_ == kUnpaced) return d;
  for (std::size_t i = 0; i < uarts.size(); ++i) {
    const Uart8250& u = uarts[i];
    const LineBackend* l = u.line();
    if (!l || !u.receiver_free()) continue;
    const std::size_t queued = std::min<std::size_t>(l->queued(), 1u << 20);
    if (queued == 0) {
      if (streaming_[i] && sent_since(u, wire_ - kMaxLag)) streaming_[i] = false;
      if (streaming_[i]) d.stream_read = true;
      continue;
    }
    const std::int64_t first = std::max(u.receive_due(), wire_);
    std::int64_t last = first + static_cast<std::int64_t>(queued - 1) * u.char_time_ns();
    if (streaming_[i]) {
      last = std::max(last, first + kMaxLag);
      d.streaming = true;
    }
    d.first = d.any ? std::min(d.first, first) : first;
    d.last = d.any ? std::min(d.last, last) : last;
    d.any = true;
  }
  return d;
}

// A line streams while a top-up brings at least half what the line carries
// in the time: a burst's short tail is answered on time.
void WireClock::top_up(const Uarts& uarts, std::int64_t slept) {
  for (std::size_t i = 0; i < uarts.size(); ++i) {
    LineBackend* l = uarts[i].line();
    const std::int64_t char_time = uarts[i].char_time_ns();
    if (!l || l->wait_fd() < 0 || slept < kTopUpChars * char_time) continue;
    const std::size_t before = l->queued();
    // Enough for two more waits: read later, when it runs short (a reader
    // of a block the peer wrote at once would mostly read nothing).
    if (before == 0 || static_cast<std::int64_t>(before) * char_time >= 2 * kMaxLag) continue;
    l->top_up();
    const auto added = static_cast<std::int64_t>(l->queued() - std::min(l->queued(), before));
    streaming_[i] = 2 * added * char_time >= slept;
  }
}

void WireClock::filled(const Uarts& uarts, std::size_t i, std::size_t bytes) {
  if (wire_ == kUnpaced) return;
  const std::int64_t now = coarse_now();
  window_bytes_[i] += bytes;
  const std::int64_t span = now - window_start_[i];
  if (span < kMaxLag) return;
  const auto carried = static_cast<std::int64_t>(std::min<std::size_t>(window_bytes_[i], 1u << 20));
  // A line the station answers on is a conversation, not a stream: its
  // peer waits for the answers.
  if (window_start_[i] != kNever && 2 * carried * uarts[i].char_time_ns() >= span &&
      !sent_since(uarts[i], window_start_[i])) {
    streaming_[i] = true;
  }
  window_start_[i] = now;
  window_bytes_[i] = 0;
}

void WireClock::read_streams(const Uarts& uarts, std::int64_t slept) {
  for (std::size_t i = 0; i < uarts.size(); ++i) {
    LineBackend* l = uarts[i].line();
    if (!streaming_[i] || !l || l->queued() != 0 || !uarts[i].receiver_free()) continue;
    l->top_up();
    streaming_[i] = 2 * static_cast<std::int64_t>(l->queued()) * uarts[i].char_time_ns() >= slept;
  }
}

}  // namespace platform::detail
