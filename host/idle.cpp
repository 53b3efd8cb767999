#include "host/idle.h"

#include <poll.h>
#include <sys/prctl.h>

#include <algorithm>
#include <ctime>

#include "host/signals.h"
#include "platform/steady/steady.h"

namespace host {
namespace {

constexpr int kMaxFds = platform::WaitSet::kMax + 1;
// An fd that only reports hang-up is left out for this long at most, so a
// dead peer cannot turn the wait into a busy loop.
constexpr std::int64_t kHangupPauseNs = 100'000'000;
constexpr unsigned long kTimerSlackNs = 1000;

int wait_once(pollfd* fds, int n, std::int64_t timeout_ns) {
  timespec ts{};
  timespec* limit = nullptr;
  if (timeout_ns >= 0) {
    ts.tv_sec = static_cast<time_t>(timeout_ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(timeout_ns % 1'000'000'000);
    limit = &ts;
  }
  return ::ppoll(fds, static_cast<nfds_t>(n), limit, nullptr);
}

}  // namespace

PollIdler::PollIdler() { ::prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0); }

void PollIdler::idle(std::int64_t timeout_ns, platform::WaitSet& set) {
  pollfd fds[kMaxFds];
  int count = 0;
  for (int i = 0; i < set.count; ++i) fds[count++] = {set.fd[i], POLLIN, 0};
  const int wake = signal_wake_fd();
  if (wake >= 0) fds[count++] = {wake, POLLIN, 0};

  if (wait_once(fds, count, timeout_ns) > 0) {
    bool input = false;
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents & POLLIN) input = true;
    }
    // A hang-up is reported as ready too, so that the line's next read finds it.
    for (int i = 0; i < set.count; ++i) set.ready[i] = fds[i].revents != 0;
    set.signalled = wake >= 0 && fds[set.count].revents != 0;
    if (!input) {
      // Hang-up or error only: wait on the others for a short while.
      pollfd rest[kMaxFds];
      int index[kMaxFds];
      int n = 0;
      for (int i = 0; i < count; ++i) {
        if (fds[i].revents == 0) {
          index[n] = i;
          rest[n++] = fds[i];
        }
      }
      const std::int64_t pause = steady::sooner(timeout_ns, kHangupPauseNs);
      if (wait_once(rest, n, pause) > 0) {
        for (int k = 0; k < n; ++k) {
          if (rest[k].revents == 0) continue;
          if (index[k] < set.count) {
            set.ready[index[k]] = true;
          } else {
            set.signalled = true;
          }
        }
      }
    }
  }
  if (set.signalled) drain_signal_wake();
}

}  // namespace host
