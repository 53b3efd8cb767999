#include "platform/host/idle.h"

#include <poll.h>

#include <algorithm>
#include <ctime>

#include "platform/host/signals.h"

namespace platform::host {
namespace {

constexpr int kMaxFds = 16;
// An fd that only reports hang-up is left out for this long at most, so a
// dead peer cannot turn the wait into a busy loop.
constexpr int kHangupPauseMs = 100;

int wait_once(pollfd* fds, int n, int timeout_ms) {
  timespec ts{};
  timespec* limit = nullptr;
  if (timeout_ms >= 0) {
    ts.tv_sec = timeout_ms / 1000;
    ts.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1000000L;
    limit = &ts;
  }
  return ::ppoll(fds, static_cast<nfds_t>(n), limit, nullptr);
}

}  // namespace

void PollIdler::idle(int timeout_ms) {
  int ids[kMaxFds];
  const int n = platform::wait_fds(ids, kMaxFds - 1);
  pollfd fds[kMaxFds];
  int count = 0;
  for (int i = 0; i < n; ++i) fds[count++] = {ids[i], POLLIN, 0};
  if (const int wake = signal_wake_fd(); wake >= 0) fds[count++] = {wake, POLLIN, 0};

  const int r = wait_once(fds, count, timeout_ms);
  if (r > 0) {
    bool input = false;
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents & POLLIN) input = true;
    }
    if (!input) {
      // Hang-up or error only: wait on the others for a short while.
      int rest = 0;
      for (int i = 0; i < count; ++i) {
        if (fds[i].revents == 0) fds[rest++] = fds[i];
      }
      const int pause = timeout_ms < 0 ? kHangupPauseMs : std::min(timeout_ms, kHangupPauseMs);
      wait_once(fds, rest, pause);
    }
  }
  drain_signal_wake();
}

}  // namespace platform::host
