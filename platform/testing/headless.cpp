/*
 * Connects the single global machine to a key queue, a clock set by hand, an idler that runs the
 * test's hooks and a TestPeer on each COM port, and undoes this on destruction. When the program
 * idles, a hook has to make something happen, or Stalled is thrown out of the wait. On paced lines
 * a timed wait through pass() moves the clock ahead instead. Screen reads take video memory
 * directly, so no display is needed.
 */
#include "platform/testing/headless.h"

#include <cassert>
#include <stdexcept>

#include "platform/internal.h"

namespace platform::testing {

namespace {

class ScriptedKeys : public KeySource {
 public:
  bool next_key(int& code) override {
    if (queue.empty()) return false;
    code = queue.front();
    queue.pop_front();
    return true;
  }
  std::deque<int> queue;
};

class ManualClock : public Clock {
 public:
  long seconds() override { return now; }
  std::int64_t nanoseconds() override { return fine; }
  long now = 1000;
  std::int64_t fine = kUnpaced;
};

class HookIdler : public Idler {
 public:
  HookIdler(Headless& owner, ManualClock& clock) : owner_(owner), clock_(clock) {}
  void idle(std::int64_t timeout_ns, WaitSet& set) override {
    ++count;
    if (owner_.on_idle_watching) {
      if (!owner_.on_idle_watching(set, timeout_ns)) throw Stalled{};
      return;
    }
    if (!owner_.on_idle || !owner_.on_idle()) throw Stalled{};
  }
  // A timed wait on paced lines takes no real time: with fine at 5000 and a timeout of 2000 the
  // clock reads 7000 at once, and on_pass runs after the jump. Unpaced or without a limit there is
  // no time to jump to, so the hooks must act.
  void pass(std::int64_t timeout_ns, WaitSet& set) override {
    if (clock_.fine == kUnpaced || timeout_ns < 0) return idle(timeout_ns, set);
    clock_.fine += timeout_ns;
    if (owner_.on_pass) owner_.on_pass();
  }
  int count = 0;

 private:
  Headless& owner_;
  ManualClock& clock_;
};

// One headless machine at a time: the machine itself is a single global.
bool g_alive = false;

const Video& screen() { return platform::video(); }

}  // namespace

struct Headless::State {
  explicit State(Headless& owner) : idler(owner, clock) {}
  ScriptedKeys keys;
  ManualClock clock;
  HookIdler idler;
};

Headless::Headless() : state_(std::make_unique<State>(*this)) {
  // Thrown before anything is wired: no destructor runs for a failed constructor, so the machine
  // already alive keeps its backends and the flag.
  if (g_alive) throw std::logic_error("one Headless machine at a time");
  g_alive = true;
  reset_machine();
  for (int com = 1; com <= 4; ++com) attach_line(com, std::make_unique<TestPeer>());
  set_key_source(&state_->keys);
  set_clock(&state_->clock);
  set_idler(&state_->idler);
  set_display(nullptr);
}

// The machine was given raw pointers into state_, so they are withdrawn before the members are
// destroyed.
Headless::~Headless() {
  set_idler(nullptr);
  set_clock(nullptr);
  set_key_source(nullptr);
  set_display(nullptr);
  for (int com = 1; com <= 4; ++com) attach_line(com, nullptr);
  reset_machine();
  g_alive = false;
}

TestPeer& Headless::peer(int com) {
  assert(com >= 1 && com <= 4);
  // The cast is unchecked: it holds only while the port still has the TestPeer attached by the
  // constructor.
  return *static_cast<TestPeer*>(line(com));
}

void Headless::key(int code) { state_->keys.queue.push_back(code); }

void Headless::keys(std::string_view text) {
  for (char c : text) state_->keys.queue.push_back(static_cast<unsigned char>(c));
}

std::size_t Headless::keys_pending() const {
  return state_->keys.queue.size() + detail::keys_buffered();
}

void Headless::set_time(long s) { state_->clock.now = s; }
void Headless::advance_time(long s) { state_->clock.now += s; }
long Headless::time() const { return state_->clock.now; }
int Headless::idle_count() const { return state_->idler.count; }

void Headless::pace_lines() {
  state_->clock.fine = 0;
  set_clock(&state_->clock);
}

std::int64_t Headless::line_clock() const { return state_->clock.fine; }

void Headless::advance_line_clock(std::int64_t ns) {
  // Unpaced, fine holds the marker kUnpaced, which adding to would destroy.
  if (state_->clock.fine != kUnpaced) state_->clock.fine += ns;
}

std::string Headless::row(int y) const {
  std::string out;
  if (y < 1 || y > kMaxRows) return out;
  for (const Cell& c : screen().cells[static_cast<std::size_t>(y - 1)]) {
    out.push_back(static_cast<char>(c.ch));
  }
  return out;
}

// Positions off the screen give a zero byte, so (1, 1, 3, 2) is 3 + 1 + 3 = 7 bytes wherever it
// lies.
std::string Headless::text(int left, int top, int right, int bottom) const {
  std::string out;
  for (int y = top; y <= bottom; ++y) {
    if (y > top) out.push_back('\n');
    for (int x = left; x <= right; ++x) out.push_back(static_cast<char>(ch(x, y)));
  }
  return out;
}

std::uint8_t Headless::ch(int x, int y) const {
  if (x < 1 || x > kColumns || y < 1 || y > kMaxRows) return 0;
  return screen().cells[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)].ch;
}

std::uint8_t Headless::attr(int x, int y) const {
  if (x < 1 || x > kColumns || y < 1 || y > kMaxRows) return 0;
  return screen().cells[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)].attr;
}

}  // namespace platform::testing
