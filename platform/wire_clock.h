// The wire clock: the time on the lines, which moves only while the program
// waits, never ahead of the host's clock, and may stay behind it while the
// machine catches up with bytes that are due already. It also holds the
// host's clock readings the other parts share (one fine, one coarse).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "platform/backends.h"
#include "platform/interrupts.h"

namespace platform::detail {

inline constexpr std::int64_t kMs = 1'000'000;
inline constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min() / 2;

// When the next queued byte is due at a free receiver, and when the last
// one queued is.
struct Due {
  bool any = false;
  bool streaming = false;  // a line's peer keeps writing as fast as the line carries
  // A streaming line whose queue ran out: it is read again after kMaxLag
  // rather than watched, so that a peer writing a few bytes at a time does
  // not wake the machine for each write.
  bool stream_read = false;
  std::int64_t first = 0, last = 0;
};

class WireClock {
 public:
  // With bytes queued the machine sleeps at most this long past the first
  // one due, then catches up with the line one character at a time: while a
  // line streams (its peer's bytes are read on the way) and while keys can
  // only be polled. Otherwise a key ends the wait, and a block read whole
  // is slept through to its end but for the frames it shows.
  static constexpr std::int64_t kMaxLag = 16 * kMs;
  // Sleeping through a block, the machine wakes this long before its last
  // byte is due.
  static constexpr std::int64_t kEarly = kMs;

  void set_clock(Clock* clock) { clock_ = clock; }
  Clock& clock();  // the one set, else the host's time

  std::int64_t wire() const { return wire_; }
  bool paced() const { return wire_ != kUnpaced; }
  // Moves wire time on to `t`; true when it moved.
  bool advance(std::int64_t t) {
    if (t <= wire_) return false;
    wire_ = t;
    return true;
  }
  // Wire time starts again at the clock's time; nothing has arrived.
  void forget(Uarts& uarts);

  // The fine clock, read now.
  std::int64_t fine_now();
  // The fine clock as last read when that is past `t` already (the machine
  // is catching up), else read now.
  std::int64_t fine_now_past(std::int64_t t) { return seen_past(t) ? clock_seen_ : fine_now(); }
  // The fine clock was at `t` or later when last read.
  bool seen_past(std::int64_t t) const { return t <= clock_seen_; }
  // For frames and key polls: read once per keyboard call and once after
  // each wait, since a call takes microseconds.
  std::int64_t coarse_now();
  void coarse_moved() { coarse_valid_ = false; }
  // The later of the coarse clock and the fine one as last read: the coarse
  // one stays up to a tick behind, and a wait computed from it alone could
  // end again and again before its tick.
  std::int64_t latest_now() { return std::max(coarse_now(), clock_seen_); }
  // The clock's time, coarse where that is cheaper, or the host's where
  // the clock has none.
  std::int64_t steady_now(bool coarse);

  // A receiver took a byte at the current wire time.
  void arrived() { last_arrival_ = wire_; }
  std::int64_t last_arrival() const { return last_arrival_; }

  Due due(const Uarts& uarts);
  // Only when the next queued byte is due at a free receiver: false for none.
  // `index`, if given, is its UART's. Inline: a program that polls the
  // keyboard for every byte it reads asks at every poll.
  bool first_due(const Uarts& uarts, const Wired& wired, std::int64_t& first,
                 std::uint8_t* index = nullptr) const {
    if (wire_ == kUnpaced) return false;
    bool any = false;
    for (const std::uint8_t i : wired) {
      const Uart8250& u = uarts[i];
      if (!u.receiver_free() || u.line()->queued() == 0) continue;
      const std::int64_t t = std::max(u.receive_due(), wire_);
      if (any && t >= first) continue;
      first = t;
      if (index) *index = i;
      any = true;
    }
    return any;
  }
  // After a wait of `slept` for the wire, each line with bytes queued, but
  // less than two waits' worth, reads what came meanwhile, so that a peer
  // that keeps writing is read before the queue runs out.
  void top_up(const Uarts& uarts, std::int64_t slept);
  // After a wait of `slept`, each streaming line whose queue had run out
  // reads what came; one that brought less than half what the line carries
  // streams no more and is watched again.
  void read_streams(const Uarts& uarts, std::int64_t slept);
  // A watched line of UART i became readable and brought `bytes`: one that
  // brings at least half what it carries over kMaxLag streams from then on.
  void filled(const Uarts& uarts, std::size_t i, std::size_t bytes);
  // The line of UART i is read after a wait, not watched during it.
  bool unwatched(std::size_t i) const { return streaming_[i]; }
  void line_attached(int index) {
    const auto i = static_cast<std::size_t>(index);
    streaming_[i] = false;
    window_start_[i] = kNever;
    window_bytes_[i] = 0;
  }

 private:
  Clock* clock_ = nullptr;
  std::int64_t wire_ = kUnpaced;
  std::int64_t clock_seen_ = kNever;  // the fine clock when last read; it only moves on
  std::int64_t coarse_ = kNever;      // the coarse clock in this call
  bool coarse_valid_ = false;
  std::int64_t last_arrival_ = kNever;  // wire time of the last byte a receiver took
  std::array<bool, 4> streaming_{};     // the last top-up brought more
  // The UART has sent a byte that is on the wire at `t` or later.
  bool sent_since(const Uart8250& u, std::int64_t t) const {
    return u.transmitter_next(wire_) >= t;
  }
  // What watched lines brought since the start of their window.
  std::array<std::int64_t, 4> window_start_{kNever, kNever, kNever, kNever};
  std::array<std::size_t, 4> window_bytes_{};
};

}  // namespace platform::detail
