// When the plan runs: the runner stands between the machine and its keys and
// idle wait, and resumes the plan at the station's waits once what it waits
// for may have come.
#include <algorithm>
#include <cstdio>
#include <lua.hpp>

#include "plan/fault_line.h"
#include "plan/internal.h"
#include "platform/steady/steady.h"
#include "record/journal.h"
#include "serial/link.h"
#include "station/family.h"

namespace plan {

using platform::events::Kind;
using record::utf8;

int Runner::Keys::wait_fd() const { return inner_ ? inner_->wait_fd() : -1; }

// The plan's queued keys never show on a descriptor, so they are reported here; otherwise a wait
// on wait_fd() could miss them.
bool Runner::Keys::holding() const { return r_.has_keys() || (inner_ && inner_->holding()); }

// The plan gets its turn first, so keys it queues now go out in this same call. Keys from the
// inner source are read only when the plan has none queued.
bool Runner::Keys::next_key(int& code) {
  r_.at_wait(false);
  if (r_.next_key(code)) return true;
  if (!inner_ || !inner_->next_key(code)) return false;
  // Checked only for keys from the inner source: an Esc queued by the plan has already been
  // returned above and reaches the station. The key that ends the run is not passed on.
  if (code == 27 || code == 'J' || code == 'j') {
    r_.abort(code == 27 ? "ended by the user (Esc)" : "ended by the user (J)");
    return false;
  }
  return true;
}

void Runner::Idle::idle(std::int64_t timeout_ns, platform::WaitSet& set) {
  timeout_ns = before(timeout_ns, true);
  if (inner_) inner_->idle(timeout_ns, set);
}

void Runner::Idle::pass(std::int64_t timeout_ns, platform::WaitSet& set) {
  timeout_ns = before(timeout_ns, false);
  if (inner_) inner_->pass(timeout_ns, set);
}

std::int64_t Runner::Idle::before(std::int64_t timeout_ns, bool idle) {
  r_.at_wait(idle);
  // A zero timeout keeps the wait from blocking, so the station comes back at once for the keys or
  // to end.
  if (r_.has_keys() || r_.done()) return 0;
  // Both limits are milliseconds since the plan began, negative for none. With deadline_ 1500 and
  // 1200 elapsed, 300 ms are left, so the wait is cut to at most 300,000,000 ns.
  for (const std::int64_t until : {r_.deadline_, r_.limits_.run_ms}) {
    if (until < 0) continue;
    const std::int64_t left = std::max<std::int64_t>(0, until - r_.elapsed()) * 1'000'000;
    timeout_ns = steady::sooner(timeout_ns, left);
  }
  return timeout_ns;
}

void Runner::wire(platform::KeySource* keys, platform::Idler* idler) {
  keys_ = std::make_unique<Keys>(*this, keys);
  idler_ = std::make_unique<Idle>(*this, idler);
}

platform::KeySource* Runner::keys() { return keys_.get(); }
platform::Idler* Runner::idler() { return idler_.get(); }

// Zero until the first resume sets start_ms_, so events heard before then are stamped 0.
std::int64_t Runner::elapsed() const { return start_ms_ < 0 ? 0 : hooks_.now_ms() - start_ms_; }

double Runner::seconds() const { return static_cast<double>(elapsed()) / 1000.0; }

void Runner::at_wait(bool idle) {
  // A wait reached while the plan itself is running must not resume the coroutine again.
  if (resuming_ || (state_ != State::kLoaded && state_ != State::kYielded)) return;
  if (out_of_time()) {
    abort(time_ran_out());
    return;
  }
  // The plan stays suspended until the station has taken every queued key. The time limit is
  // tested before this, so untaken keys cannot hold off the end of the run.
  if (queue_head_ < queue_.size()) return;
  if (state_ == State::kYielded) {
    const bool due =
        keys_taken_ || idle || heard_.size() != seen_ || (deadline_ >= 0 && elapsed() >= deadline_);
    if (!due) return;
  }
  resume();
}

std::string Runner::time_ran_out() const {
  char b[64];
  std::snprintf(b, sizeof b, "the run's time of %g s ran out",
                static_cast<double>(limits_.run_ms) / 1000.0);
  return b;
}

bool Runner::next_key(int& code) {
  if (queue_head_ >= queue_.size()) return false;
  code = queue_[queue_head_++];
  // has_keys() looks at whether the vector is empty, not at queue_head_, so the queue must be
  // cleared with the last key. keys_taken_ then makes the next wait resume the plan.
  if (queue_head_ == queue_.size()) {
    queue_.clear();
    queue_head_ = 0;
    keys_taken_ = true;
  }
  return true;
}

void Runner::resume() {
  if (start_ms_ < 0) start_ms_ = hooks_.now_ms();
  resuming_ = true;
  // Reset before lua_resume, not after: each turn gets a fresh instruction budget, and an event
  // that arrives while the plan runs still differs from seen_ and makes the next wait due.
  spent_ = 0;
  keys_taken_ = false;
  seen_ = heard_.size();
  int results = 0;
  const int rc = lua_resume(co_, L_, 0, &results);
  resuming_ = false;
  if (rc == LUA_YIELD) {
    // Yielded values are dropped so that they do not pile up on the coroutine's stack.
    lua_pop(co_, results);
    state_ = State::kYielded;
    return;
  }
  ended(rc);
}

void Runner::heard(const platform::events::Event& event) {
  // What the station waits for is the status row's; a plan waits on what happened.
  if (state_ == State::kDone || event.kind == Kind::kWaiting) return;
  // The fault line cannot tell a record's check character from its text.
  if (FaultLine* line = event.kind == Kind::kRecordSent && hooks_.fault_line
                            ? hooks_.fault_line(event.port)
                            : nullptr) {
    const station::Family* family = station::protokoll_family(serial::protokoll);
    line->record_sent(event.text, family && family->record_check, family ? family->name : "");
  }
  Heard h;
  h.ms = elapsed();
  h.kind = event.kind;
  h.port = event.port;
  h.text = event.kind == Kind::kFault ? std::string(event.text) : utf8(event.text);
  h.code = event.code;
  h.meaning = utf8(event.meaning);
  h.journal = record::event_line(record::Format::kText, h.ms, event);
  if (!h.journal.empty() && h.journal.back() == '\n') h.journal.pop_back();
  // The longer list is itself the signal: at_wait() compares its size with seen_.
  heard_.push_back(std::move(h));
}

}  // namespace plan
