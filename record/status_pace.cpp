/*
 * Spaces out drawn changes; one held back leaves shown_ alone, so the next call retries it.
 */
#include "record/status_pace.h"

#include "platform/steady/steady.h"

namespace record {

bool StatusPace::tell(std::uint64_t generation, bool drawn, std::int64_t now_ms,
                      std::int64_t& wait_ms) {
  if (generation == shown_) return false;
  if (drawn) {
    if (now_ms < due_) {
      // Told at 100, a change at 110 limits the wait to 6.
      wait_ms = steady::sooner(wait_ms, due_ - now_ms);
      return false;
    }
    due_ = now_ms + kEveryMs;
  }
  shown_ = generation;
  return true;
}

}  // namespace record
