#include "platform/machine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <limits>

#include "platform/cpu.h"
#include "platform/internal.h"

namespace platform {

namespace {

constexpr std::uint8_t kMasterPowerOnMask = 0xB8;  // timer, keyboard, cascade open
constexpr std::uint8_t kSlavePowerOnMask = 0x9F;
constexpr int kCascadeInput = 2;
constexpr std::uint8_t kMasterVectorBase = 0x08;
constexpr std::uint8_t kSlaveVectorBase = 0x70;
constexpr std::int64_t kMs = 1'000'000;
// A busy station presents at most once a frame. While bytes keep arriving,
// a frame that took long to draw (a whole window scrolled) makes the next
// one wait longer, so that drawing takes at most 1/kDrawShare of the time;
// once the line has been quiet for a frame, or a key came, the short frame
// holds again.
constexpr std::int64_t kFrame = 16 * kMs;
constexpr std::int64_t kDrawShare = 500;
constexpr std::int64_t kLongestFrame = 250 * kMs;
// With bytes queued the machine sleeps at most this long past the first one
// due, then catches up with the line one character at a time. It does not
// sleep past the last one queued, so an answer to it goes out on time,
// unless the peer keeps writing: after a wait of kTopUpChars or more the
// queue is topped up, and while that keeps up with the line it streams and
// the machine sleeps the whole lag.
constexpr std::int64_t kMaxLag = kFrame;
constexpr std::int64_t kTopUpChars = 16;
// A key source with a descriptor is read at keyboard calls at most this
// often, unless a wait saw its descriptor readable.
constexpr std::int64_t kKeyPollInterval = 10 * kMs;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min() / 2;

// Interrupt input of each COM port's UART; COM3 and COM4 share IRQ 15.
constexpr int kComIrq[4] = {4, 3, 15, 15};

volatile std::sig_atomic_t g_shutdown = 0;

struct Machine {
  std::array<Uart8250, 4> uarts;
  std::array<std::unique_ptr<LineBackend>, 4> lines;
  std::array<bool, 4> streaming{};  // the last top-up brought more
  Pic8259 master{kMasterPowerOnMask};
  Pic8259 slave{kSlavePowerOnMask};
  KeySource* keys = nullptr;
  int key_fd = -1;  // the key source's descriptor, fixed while it is set
  Display* display = nullptr;
  Clock* clock = nullptr;
  Idler* idler = nullptr;

  bool in_handler = false;
  unsigned irq_levels = 0;     // UART interrupt outputs as last given to the controllers
  bool unflushed = false;      // a UART transmitted since the lines were last flushed
  std::uint64_t activity = 0;  // deliveries and keys read; UARTs and video count their own

  // Idle detection: the previous keyboard poll was empty and what had happened by then.
  bool last_poll_empty = false;
  std::uint64_t empty_poll_mark = 0;

  // Wire time: moves only while the program waits, never ahead of the
  // clock, and may stay behind it while the machine catches up.
  std::int64_t wire = kUnpaced;
  std::int64_t clock_seen = kNever;  // the fine clock when last read; it only moves on
  std::int64_t coarse = kNever;      // the coarse clock in this call
  bool coarse_valid = false;
  bool clock_read = false;  // since the last wait
  bool keys_ready = false;  // a wait saw the key source's descriptor readable
  std::int64_t last_key_poll = kNever;

  bool presented = false;
  std::uint64_t presented_generation = 0;
  std::int64_t last_present = kNever;
  std::int64_t frame = kFrame;         // the least time until the next present
  std::int64_t last_arrival = kNever;  // wire time of the last byte a receiver took
};

// At namespace scope, so that the many calls of m() need no guard.
Machine g_machine;

Machine& m() { return g_machine; }

std::uint64_t activity_mark() {
  std::uint64_t sum = m().activity + detail::video_state().generation;
  for (const auto& u : m().uarts) sum += u.activity();
  return sum;
}

// For frames and key polls: the clock's time, coarse where that is cheaper,
// or the host's where the clock has none.
std::int64_t steady_now(bool coarse) {
  const std::int64_t t =
      coarse ? detail::clock().coarse_nanoseconds() : detail::clock().nanoseconds();
  if (t >= 0) return t;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// Read once per keyboard call and once after each wait: a call takes
// microseconds.
std::int64_t coarse_now() {
  if (!m().coarse_valid) {
    m().coarse = steady_now(true);
    m().coarse_valid = true;
  }
  return m().coarse;
}
void coarse_moved() { m().coarse_valid = false; }

std::int64_t fine_now() {
  m().clock_seen = detail::clock().nanoseconds();
  return m().clock_seen;
}

bool video_changed_since_present() {
  return !m().presented || detail::video_state().generation != m().presented_generation;
}

void drop_bytes_on(int irq) {
  for (int i = 0; i < 4; ++i) {
    if (kComIrq[i] == irq && m().uarts[static_cast<std::size_t>(i)].irq()) {
      m().uarts[static_cast<std::size_t>(i)].drop_received();
    }
  }
}

// Serves one interrupt if the flag and the controllers allow it.
bool deliver_one() {
  if (!interrupts_enabled() || m().in_handler) return false;
  if (m().master.irr() == 0 && m().slave.irr() == 0) return false;
  const int slave_request = m().slave.next_request();
  const int master_request =
      m().master.next_request(slave_request >= 0 ? std::uint8_t{1u << kCascadeInput} : 0);
  if (master_request < 0) return false;

  int irq = master_request;
  int vector = kMasterVectorBase + master_request;
  m().master.acknowledge(master_request);
  const bool cascaded = master_request == kCascadeInput && slave_request >= 0;
  if (cascaded) {
    m().slave.acknowledge(slave_request);
    irq = 8 + slave_request;
    vector = kSlaveVectorBase + slave_request;
  }

  const InterruptHandler handler = getvect(vector);
  if (!handler) {
    // Nobody hooked the vector: acknowledge and discard, so the line cannot stall.
    drop_bytes_on(irq);
    if (cascaded) m().slave.end_of_interrupt();
    m().master.end_of_interrupt();
    detail::update_irq_lines();
    return true;
  }

  struct InHandler {
    InHandler() {
      m().in_handler = true;
      detail::set_interrupt_flag(false);
    }
    ~InHandler() {
      m().in_handler = false;
      detail::set_interrupt_flag(true);  // as IRET restores it
    }
  } scope;
  ++m().activity;
  handler();
  detail::update_irq_lines();
  return true;
}

// When the next queued byte is due at a free receiver, and when the last
// one queued is.
struct Due {
  bool any = false;
  std::int64_t first = 0, last = 0;
};

Due wire_due() {
  Due d;
  if (m().wire == kUnpaced) return d;
  for (std::size_t i = 0; i < m().uarts.size(); ++i) {
    const Uart8250& u = m().uarts[i];
    const LineBackend* l = m().lines[i].get();
    if (!l || !u.receiver_free()) continue;
    const std::size_t queued = std::min<std::size_t>(l->queued(), 1u << 20);
    if (queued == 0) {
      m().streaming[i] = false;
      continue;
    }
    const std::int64_t first = std::max(u.receive_due(), m().wire);
    std::int64_t last = first + static_cast<std::int64_t>(queued - 1) * u.char_time_ns();
    if (m().streaming[i]) last = std::max(last, first + kMaxLag);
    d.first = d.any ? std::min(d.first, first) : first;
    d.last = d.any ? std::min(d.last, last) : last;
    d.any = true;
  }
  return d;
}

// After a wait of `slept` for the wire, each line with bytes queued reads
// what came meanwhile. It streams while that is at least half what the
// line carries in the time: a burst's short tail is answered on time.
void top_up_lines(std::int64_t slept) {
  for (std::size_t i = 0; i < m().lines.size(); ++i) {
    LineBackend* l = m().lines[i].get();
    const std::int64_t char_time = m().uarts[i].char_time_ns();
    if (!l || l->wait_fd() < 0 || slept < kTopUpChars * char_time) continue;
    const std::size_t before = l->queued();
    if (before == 0) continue;
    l->top_up();
    const auto added = static_cast<std::int64_t>(l->queued() - std::min(l->queued(), before));
    m().streaming[i] = 2 * added * char_time >= slept;
  }
}

void advance_wire(std::int64_t t) {
  if (t > m().wire) {
    m().wire = t;
    detail::g_nothing_to_pump = false;
  }
}

// No receiver can take a byte (each is full or its next byte not due) and
// no request waits at the controllers. That lasts until a port access, a
// wait, a change of an interrupt line or a reset.
bool nothing_to_pump() {
  if (m().master.irr() != 0 || m().slave.irr() != 0) return false;
  for (const Uart8250& u : m().uarts) {
    if (u.can_take(m().wire)) return false;
  }
  return true;
}

// The keys while a key can be taken; a line while its queue is empty and
// its receiver free (a port nobody reads costs nothing however much waits).
void build_wait_set(WaitSet& set) {
  if (m().keys && !detail::key_waiting()) set.add(m().key_fd);
  for (std::size_t i = 0; i < m().lines.size(); ++i) {
    const LineBackend* l = m().lines[i].get();
    if (l && l->queued() == 0 && m().uarts[i].receiver_free()) set.add(l->wait_fd());
  }
}

// What the lines collected goes out before every wait and whenever the
// program looks for a key, which it does between its steps.
void flush_lines() {
  if (!m().unflushed) return;
  m().unflushed = false;
  for (auto& l : m().lines) {
    if (l) l->flush();
  }
}

void after_wait(const WaitSet& set) {
  const int key_fd = m().key_fd;
  for (int k = 0; k < set.count; ++k) {
    if (set.fd[k] == key_fd) {
      // A wait that watched the keys and saw none counts as a key poll.
      if (set.ready[k]) {
        m().keys_ready = true;
      } else {
        m().last_key_poll = coarse_now();
      }
      continue;
    }
    if (!set.ready[k]) continue;
    for (auto& l : m().lines) {
      if (l && l->wait_fd() == set.fd[k]) l->fill();
    }
  }
  // The key source also sees to what signals leave for it (a resize).
  if (set.signalled) m().keys_ready = true;
}

// The clock when the program has been looking at it, and line housekeeping.
std::int64_t timer_timeout() {
  std::int64_t timeout = -1;
  auto take = [&timeout](int ms) {
    if (ms >= 0 && (timeout < 0 || ms * kMs < timeout)) timeout = ms * kMs;
  };
  if (m().clock_read) take(detail::clock().ms_to_next_second());
  for (auto& line : m().lines) {
    if (line) take(line->service());
  }
  return timeout;
}

// When the screen may next be presented: a frame after the last time, or
// a short frame after it once the line has been quiet for as long.
std::int64_t next_present() {
  const std::int64_t quiet = std::max(m().last_present, m().last_arrival) + kFrame;
  return std::min(m().last_present + m().frame, quiet);
}

void present_now() {
  if (!m().display) return;
  const Video& v = detail::video_state();
  const std::int64_t start = steady_now(false);
  m().display->present(v);
  m().presented = true;
  m().presented_generation = v.generation;
  coarse_moved();
  m().last_present = coarse_now();
  m().frame = std::clamp((steady_now(false) - start) * kDrawShare, kFrame, kLongestFrame);
}

// Before a wait: the screen shows what changed, at most once a frame. When
// the last frame is too recent the wait ends when the next one is due, so
// the screen is never stale for longer. Without a fine clock (headless
// tests) every wait presents.
std::int64_t present_before_wait(std::int64_t timeout) {
  if (!m().display || !video_changed_since_present()) return timeout;
  const std::int64_t left = next_present() - coarse_now();
  if (m().wire == kUnpaced || left <= 0) {
    present_now();
    return timeout;
  }
  return timeout < 0 ? left : std::min(timeout, left);
}

void forget_wire_time() {
  m().clock_seen = kNever;
  m().last_arrival = kNever;
  m().wire = detail::clock().nanoseconds();
  detail::g_nothing_to_pump = false;
  for (auto& u : m().uarts) u.forget_wire_time();
}

// Gives the controller input of COM port i (0..3) the level `irqs` has for it.
void give_irq_level(std::size_t i, unsigned irqs) {
  detail::g_nothing_to_pump = false;
  const bool level = (irqs >> i) & 1u;
  if (kComIrq[i] < 8) {
    m().master.set_line(kComIrq[i], level);
  } else {
    // COM3 and COM4 share the input.
    m().slave.set_line(kComIrq[i] - 8, (irqs & 0b1100u) != 0);
  }
}

}  // namespace

void reset_machine() {
  detail::reset_cpu();
  m().master.reset(kMasterPowerOnMask);
  m().slave.reset(kSlavePowerOnMask);
  for (auto& u : m().uarts) u.reset();
  detail::reset_console();
  detail::reset_keyboard();
  m().in_handler = false;
  m().last_poll_empty = false;
  m().clock_read = false;
  m().keys_ready = false;
  m().last_key_poll = kNever;
  forget_wire_time();
  g_shutdown = 0;
  detail::update_irq_lines(true);
}

void attach_line(int com, std::unique_ptr<LineBackend> backend) {
  if (com < 1 || com > 4) return;
  const auto i = static_cast<std::size_t>(com - 1);
  m().uarts[i].attach(nullptr);
  m().lines[i] = std::move(backend);
  m().streaming[i] = false;
  m().uarts[i].attach(m().lines[i].get());
  detail::g_nothing_to_pump = false;
}

LineBackend* line(int com) {
  if (com < 1 || com > 4) return nullptr;
  return m().lines[static_cast<std::size_t>(com - 1)].get();
}

void set_key_source(KeySource* keys) {
  m().keys = keys;
  m().key_fd = keys ? keys->wait_fd() : -1;
  m().keys_ready = false;
}

void set_display(Display* display) {
  m().display = display;
  m().presented = false;
  m().frame = kFrame;
}

void set_clock(Clock* clock) {
  m().clock = clock;
  forget_wire_time();
}

void set_idler(Idler* idler) { m().idler = idler; }

int wait_fds(int* fds, int max) {
  WaitSet set;
  build_wait_set(set);
  const int n = std::min(set.count, max);
  std::copy(set.fd, set.fd + n, fds);
  return n;
}

void pump() {
  detail::check_shutdown();
  detail::poll_keys();
  detail::pump_devices();
  flush_lines();
}

void present() {
  if (video_changed_since_present()) present_now();
}

void request_shutdown() { g_shutdown = 1; }

std::int64_t wire_time() { return m().wire; }

namespace detail {

Uart8250& uart(int index) { return m().uarts[static_cast<std::size_t>(index)]; }
Pic8259& master_pic() { return m().master; }
Pic8259& slave_pic() { return m().slave; }
bool in_handler() { return m().in_handler; }
void note_activity() { ++m().activity; }
void note_clock_read() { m().clock_read = true; }
void note_transmit() { m().unflushed = true; }
void note_uart_access() { g_nothing_to_pump = false; }
KeySource* key_source() { return m().keys; }
Clock& clock() { return m().clock ? *m().clock : default_clock(); }

// Told again after anything that may have reset a controller's inputs.
void update_irq_lines(bool force) {
  unsigned levels = 0;
  for (std::size_t i = 0; i < m().uarts.size(); ++i) {
    if (m().uarts[i].irq()) levels |= 1u << i;
  }
  if (levels == m().irq_levels && !force) return;
  m().irq_levels = levels;
  for (std::size_t i = 0; i < m().uarts.size(); ++i) give_irq_level(i, levels);
}

void update_irq_line(int index) {
  const auto i = static_cast<std::size_t>(index);
  const unsigned bit = 1u << i;
  const unsigned levels = m().uarts[i].irq() ? (m().irq_levels | bit) : (m().irq_levels & ~bit);
  if (levels == m().irq_levels) return;
  m().irq_levels = levels;
  give_irq_level(i, levels);
}

// Paced, each receiver takes at most one byte per wire time, so the loop
// ends after a few rounds however fast the host delivers. Register writes
// update the interrupt lines themselves; here only a taken byte does.
bool g_nothing_to_pump = false;

void pump_pending() {
  if (m().in_handler) return;
  const std::int64_t now = m().wire;
  for (;;) {
    bool took = false;
    for (std::size_t i = 0; i < m().uarts.size(); ++i) {
      if (m().uarts[i].take_from_line(now)) {
        took = true;
        m().last_arrival = now;
        update_irq_line(static_cast<int>(i));
      }
    }
    if (!deliver_one() && !took) break;
  }
  g_nothing_to_pump = nothing_to_pump();
}

void check_shutdown() {
  if (g_shutdown && !m().in_handler) throw Shutdown{};
}

void poll_keys() {
  coarse_moved();
  flush_lines();
  KeySource* keys = m().keys;
  if (!keys || key_waiting()) return;
  if (m().key_fd >= 0 && !m().keys_ready && !keys->holding()) {
    const std::int64_t now = coarse_now();
    if (now - m().last_key_poll < kKeyPollInterval) return;
    m().last_key_poll = now;
  }
  m().keys_ready = false;
  fill_keyboard();
  // What a key brings shows within a frame, whatever the line cost to draw.
  if (key_waiting()) m().frame = kFrame;
}

void key_seen() { m().last_poll_empty = false; }

void empty_poll() {
  const std::uint64_t mark = activity_mark();
  if (m().last_poll_empty && mark == m().empty_poll_mark) {
    idle_wait();
    check_shutdown();
    pump_devices();
    m().empty_poll_mark = activity_mark();
    return;
  }
  m().last_poll_empty = true;
  m().empty_poll_mark = mark;
  present_throttled();
}

// A busy program still shows on screen now and then.
void present_throttled() {
  if (m().display && video_changed_since_present() && coarse_now() >= next_present()) {
    present_now();
  }
}

void idle_wait() {
  const Due due = wire_due();
  std::int64_t now = kUnpaced;
  if (m().wire != kUnpaced) {
    // Catching up, the clock was past the next byte when last read.
    now = due.any && due.first <= m().clock_seen ? m().clock_seen : fine_now();
    if (due.any && due.first <= now) {
      // Behind the line: the next character is due already.
      advance_wire(due.first);
      present_throttled();
      pump_devices();
      return;
    }
  }
  std::int64_t timeout = timer_timeout();  // first: a line it reopens is waited on
  if (due.any) {
    const std::int64_t until = std::min(due.last, due.first + kMaxLag) - now;
    timeout = timeout < 0 ? until : std::min(timeout, until);
  }
  timeout = present_before_wait(timeout);
  WaitSet set;
  build_wait_set(set);
  flush_lines();
  if (m().idler) {
    if (due.any) {
      m().idler->pass(timeout, set);
    } else {
      m().idler->idle(timeout, set);
    }
  }
  coarse_moved();
  m().clock_read = false;
  after_wait(set);
  if (m().wire != kUnpaced) {
    const std::int64_t after = fine_now();
    if (due.any) top_up_lines(after - now);
    advance_wire(due.any && after >= due.first ? due.first : after);
  }
  poll_keys();
  pump_devices();
}

void wait_for_transmitter(const Uart8250& u);
void wait_wire(std::int64_t target);

void line_status_read(const Uart8250& u, std::uint8_t value, int repeats) {
  if (m().wire == kUnpaced || m().in_handler) return;
  if (!(value & kLsrThrEmpty) || (repeats >= 1 && !(value & kLsrTxEmpty))) {
    wait_for_transmitter(u);
  } else if (repeats >= 2) {
    wait_wire(m().wire + u.char_time_ns());
  }
}

void wait_for_transmitter(const Uart8250& u) { wait_wire(u.transmitter_next(m().wire)); }

// Lets wire time pass until `target`, sleeping only as far as the clock is
// behind, and ending early for input.
void wait_wire(std::int64_t target) {
  if (target <= m().wire) return;
  if (g_shutdown) {
    // On the way out the wire does not hold the program up.
    advance_wire(target);
    return;
  }
  std::int64_t now = target <= m().clock_seen ? m().clock_seen : fine_now();
  if (target > now) {
    const std::int64_t timeout = present_before_wait(target - now);
    WaitSet set;
    build_wait_set(set);
    flush_lines();
    if (m().idler) m().idler->pass(timeout, set);
    coarse_moved();
    after_wait(set);
    now = fine_now();
  }
  advance_wire(std::min(target, now));
}

}  // namespace detail

}  // namespace platform
