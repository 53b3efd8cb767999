#include "platform/waiter.h"

#include <algorithm>

#include "platform/events.h"
#include "platform/internal.h"
#include "platform/steady/steady.h"

namespace platform::detail {

namespace {

// A key source with a descriptor is read at keyboard calls at most this
// often, unless a wait saw its descriptor readable.
constexpr std::int64_t kKeyPollInterval = 10 * kMs;

}  // namespace

void Waiter::reset() {
  last_poll_empty_ = false;
  clock_read_ = false;
  keys_ready_ = false;
  last_key_poll_ = kNever;
}

void Waiter::set_key_source(KeySource* keys) {
  keys_ = keys;
  key_fd_ = keys ? keys->wait_fd() : -1;
  keys_ready_ = false;
}

bool Waiter::poll_keys(WireClock& clock, const Uarts& uarts) {
  clock.coarse_moved();
  flush_lines(uarts);
  if (!keys_ || key_waiting()) return false;
  if (key_fd_ >= 0 && !keys_ready_ && !keys_->holding()) {
    const std::int64_t now = clock.coarse_now();
    if (now - last_key_poll_ < kKeyPollInterval) return false;
    last_key_poll_ = now;
  }
  keys_ready_ = false;
  fill_keyboard();
  return key_waiting();
}

bool Waiter::second_empty_poll(std::uint64_t mark) {
  if (last_poll_empty_ && mark == empty_poll_mark_) return true;
  last_poll_empty_ = true;
  empty_poll_mark_ = mark;
  return false;
}

void Waiter::flush_lines(const Uarts& uarts) {
  if (!unflushed_) return;
  unflushed_ = false;
  for (const auto& u : uarts) {
    if (u.line()) u.line()->flush();
  }
}

void Waiter::build_wait_set(WaitSet& set, const Uarts& uarts, const WireClock& clock) const {
  // Keys a wait saw stay with the source until the program looks for one:
  // watched again, they would end every wait at once (a long block sent
  // with a key typed).
  if (keys_ && !key_waiting() && !keys_ready_) set.add(key_fd_);
  for (std::size_t i = 0; i < uarts.size(); ++i) {
    const Uart8250& u = uarts[i];
    const LineBackend* l = u.line();
    if (l && l->queued() == 0 && u.receiver_free() && !clock.unwatched(i)) set.add(l->wait_fd());
  }
}

std::int64_t Waiter::timer_timeout(WireClock& clock, const Uarts& uarts) const {
  std::int64_t timeout = -1;
  auto take = [&timeout](int ms) { timeout = steady::sooner(timeout, ms * kMs); };
  if (clock_read_) take(clock.clock().ms_to_next_second());
  for (const auto& u : uarts) {
    LineBackend* l = u.line();
    if (!l) continue;
    const std::uint32_t changes = events::line_changes(l->port()).count;
    take(l->service());
    // Lost, back or ended in its housekeeping: a wait on that line is over.
    if (events::line_changes(l->port()).count != changes) take(0);
  }
  return timeout;
}

void Waiter::wait(std::int64_t timeout, bool pass, WireClock& clock, const Uarts& uarts) {
  WaitSet set;
  build_wait_set(set, uarts, clock);
  flush_lines(uarts);
  if (idler_) {
    if (pass) {
      idler_->pass(timeout, set);
    } else {
      idler_->idle(timeout, set);
    }
  }
  clock.coarse_moved();
  after_wait(set, clock, uarts);
}

void Waiter::after_wait(const WaitSet& set, WireClock& clock, const Uarts& uarts) {
  for (int k = 0; k < set.count; ++k) {
    if (set.fd[k] == key_fd_) {
      // A wait that watched the keys and saw none counts as a key poll.
      if (set.ready[k]) {
        keys_ready_ = true;
      } else {
        last_key_poll_ = clock.coarse_now();
      }
      continue;
    }
    if (!set.ready[k]) continue;
    for (std::size_t i = 0; i < uarts.size(); ++i) {
      LineBackend* l = uarts[i].line();
      if (!l || l->wait_fd() != set.fd[k]) continue;
      const std::size_t before = l->queued();
      l->fill();
      clock.filled(uarts, i, l->queued() - std::min(l->queued(), before));
    }
  }
  // The key source also sees to what signals leave for it (a resize).
  if (set.signalled) keys_ready_ = true;
}

}  // namespace platform::detail
