#include "platform/machine.h"

#include <algorithm>
#include <array>
#include <csignal>

#include "platform/internal.h"
#include "platform/interrupts.h"
#include "platform/presenter.h"
#include "platform/steady/steady.h"
#include "platform/waiter.h"
#include "platform/wire_clock.h"

namespace platform {

namespace {

volatile std::sig_atomic_t g_shutdown = 0;

struct Machine {
  detail::Uarts uarts;
  std::array<std::unique_ptr<LineBackend>, 4> lines;  // each attached to its UART
  detail::InterruptDelivery irq;
  detail::WireClock wire;
  detail::Presenter presenter;
  detail::Waiter waiter;
  detail::Wired wired;
};

// At namespace scope, so that the many calls of m() need no guard.
Machine g_machine;

Machine& m() { return g_machine; }

// Something may have given a receiver a byte to take or a controller a
// request: the next pump looks.
void pump_may_have_work() { detail::g_nothing_to_pump = false; }

std::uint64_t activity_mark() {
  std::uint64_t sum =
      m().irq.deliveries() + m().waiter.keys_read() + detail::video_state().generation;
  for (const auto& u : m().uarts) sum += u.activity();
  return sum;
}

void advance_wire(std::int64_t t) {
  if (m().wire.advance(t)) pump_may_have_work();
}

// No receiver can take a byte (each is full or its next byte not due) and
// no request waits at the controllers. That lasts until a port access, a
// wait, a change of an interrupt line or a reset.
bool nothing_to_pump() {
  if (m().irq.requests_latched()) return false;
  for (const std::uint8_t i : m().wired) {
    if (m().uarts[i].can_take(m().wire.wire())) return false;
  }
  return true;
}

// The lines' modem status reaches the registers after every wait; it costs
// no system call.
void sense_modem_lines() {
  for (const std::uint8_t i : m().wired) m().uarts[i].sense_modem();
}

void forget_wire_time() {
  m().wire.forget(m().uarts);
  pump_may_have_work();
}

}  // namespace

void reset_machine() {
  detail::reset_cpu();
  m().irq.reset();
  for (auto& u : m().uarts) u.reset();
  detail::reset_console();
  detail::reset_keyboard();
  m().waiter.reset();
  forget_wire_time();
  detail::g_most_per_poll = kMostBytesPerPoll;
  detail::g_taken_alone = -1;
  g_shutdown = 0;
  detail::update_irq_lines(true);
}

void attach_line(int com, std::unique_ptr<LineBackend> backend) {
  if (com < 1 || com > 4) return;
  const auto i = static_cast<std::size_t>(com - 1);
  m().uarts[i].attach(nullptr);
  m().lines[i] = std::move(backend);
  m().wire.line_attached(com - 1);
  m().uarts[i].attach(m().lines[i].get());
  m().wired.count = 0;
  for (std::size_t k = 0; k < m().lines.size(); ++k) {
    if (m().lines[k]) m().wired.index[m().wired.count++] = static_cast<std::uint8_t>(k);
  }
  pump_may_have_work();
}

LineBackend* line(int com) {
  if (com < 1 || com > 4) return nullptr;
  return m().lines[static_cast<std::size_t>(com - 1)].get();
}

void set_key_source(KeySource* keys) { m().waiter.set_key_source(keys); }

void set_display(Display* display) { m().presenter.set_display(display); }

void set_clock(Clock* clock) {
  m().wire.set_clock(clock);
  forget_wire_time();
}

void set_idler(Idler* idler) { m().waiter.set_idler(idler); }
KeySource* key_source() { return m().waiter.key_source(); }
Idler* idler() { return m().waiter.idler(); }

int wait_fds(int* fds, int max) {
  WaitSet set;
  m().waiter.build_wait_set(set, m().uarts, m().wire);
  const int n = std::min(set.count, max);
  std::copy(set.fd, set.fd + n, fds);
  return n;
}

void pump() {
  detail::check_shutdown();
  detail::poll_keys();
  detail::pump_devices();
  m().waiter.flush_lines(m().uarts);
}

void present() {
  if (m().presenter.stale()) m().presenter.present_now(m().wire);
}

void request_shutdown() { g_shutdown = 1; }

bool shutdown_requested() { return g_shutdown != 0; }

std::int64_t wire_time() { return m().wire.wire(); }

void set_most_bytes_per_poll(std::size_t n) { detail::g_most_per_poll = n < 1 ? 1 : n; }

void set_byte_taken_alone(int byte) { detail::g_taken_alone = byte < 0 ? -1 : byte & 0xFF; }

namespace detail {

Uart8250& uart(int index) { return m().uarts[static_cast<std::size_t>(index)]; }
Uarts& uarts() { return m().uarts; }
InterruptDelivery& interrupts() { return m().irq; }
Pic8259& master_pic() { return m().irq.master(); }
Pic8259& slave_pic() { return m().irq.slave(); }
bool in_handler() { return m().irq.in_handler(); }
void note_activity() { m().waiter.key_read(); }
void note_clock_read() { m().waiter.note_clock_read(); }
void note_transmit() { m().waiter.note_transmit(); }
void note_uart_access() { pump_may_have_work(); }
KeySource* key_source() { return m().waiter.key_source(); }
Clock& clock() { return m().wire.clock(); }

void update_irq_lines(bool force) {
  if (m().irq.update_lines(m().uarts, force)) pump_may_have_work();
}

// Paced, each receiver takes at most one byte per wire time, so the loop
// ends after a few rounds however fast the host delivers. Register writes
// update the interrupt lines themselves; here only a taken byte does.
bool g_nothing_to_pump = false;
std::size_t g_most_per_poll = kMostBytesPerPoll;
int g_taken_alone = -1;

void pump_pending() {
  if (m().irq.in_handler()) return;
  const std::int64_t now = m().wire.wire();
  for (;;) {
    bool took = false;
    for (const std::uint8_t i : m().wired) {
      if (m().uarts[i].take_from_line(now)) {
        took = true;
        m().wire.arrived();
        update_irq_line(static_cast<int>(i));
      }
    }
    // A handler's port accesses update the lines themselves.
    const bool delivered = m().irq.deliver_one(m().uarts);
    if (!delivered && !took) break;
  }
  g_nothing_to_pump = nothing_to_pump();
}

void check_shutdown() {
  if (g_shutdown && !m().irq.in_handler()) throw Shutdown{};
}

void poll_keys() {
  if (m().waiter.poll_keys(m().wire, m().uarts)) m().presenter.key_came();
}

void key_seen() { m().waiter.key_seen(); }

namespace {

// Every byte due by wire time `until`, one after another at its own wire
// time, each into its UART, through the controller and the receive routine
// before the next: what a PC whose main loop is slow sees. At most
// g_most_per_poll, so that a long sleep does not flood the program's buffer
// in one go; the byte taken alone ends the run, and starts one, so that the
// main loop deals with what came before it first. True when a byte came.
bool take_due(std::int64_t until) {
  WireClock& wire = m().wire;
  // Loads the handlers between the bytes would make the compiler repeat.
  const std::size_t most = g_most_per_poll;
  const int alone = g_taken_alone;
  bool took = false, stop = false;
  std::size_t n = 0;
  std::int64_t first = 0;
  std::uint8_t index = 0;
  while (!stop && n < most && wire.first_due(m().uarts, m().wired, first, &index) &&
         first <= until) {
    // The line whose byte is due first gives bytes while its next one is
    // due before any other line's (with one line: until none is due).
    std::int64_t others = until;
    for (const std::uint8_t i : m().wired) {
      const Uart8250& o = m().uarts[i];
      if (i != index && o.receiver_free() && o.line_has_bytes()) {
        others = std::min(others, std::max(o.receive_due(), wire.wire()));
      }
    }
    Uart8250& u = m().uarts[index];
    for (; n < most; ++n) {
      if (!u.receiver_free()) break;
      // A byte the line shows is queued: the count is asked only when the
      // line cannot show it.
      std::uint8_t next = 0;
      const bool shown = alone >= 0 && u.peek_line(next);
      if (!shown && !u.line_has_bytes()) break;
      const std::int64_t t = std::max(u.receive_due(), wire.wire());
      if (t > others) break;
      if (alone >= 0) {
        stop = !shown || next == alone;
        if (stop && n > 0) break;
      }
      wire.advance(t);
      if (!u.take_byte(t)) {  // free and due, as found above
        stop = true;          // the line had nothing after all
        break;
      }
      wire.arrived();
      took = true;
      if (m().irq.set_output(index, u.irq())) pump_may_have_work();
      while (m().irq.deliver_one(m().uarts)) {
      }
      if (stop) break;
    }
  }
  pump_may_have_work();
  pump_devices();
  return took;
}

// Behind the line, as the clock was when last read: the next byte is taken
// at once, at the first poll that finds nothing, instead of after a second.
// One byte: a program that polls between the bytes it reads keeps up so.
bool catch_up_at_once() {
  WireClock& wire = m().wire;
  std::int64_t first = 0;
  if (!wire.first_due(m().uarts, m().wired, first) || !wire.seen_past(first)) return false;
  advance_wire(first);
  present_throttled();
  pump_devices();
  return true;
}

}  // namespace

void empty_poll() {
  if (m().waiter.second_empty_poll(activity_mark())) {
    idle_wait();
    check_shutdown();
    pump_devices();
    m().waiter.empty_poll_done(activity_mark());
    return;
  }
  if (!catch_up_at_once()) present_throttled();
}

void present_throttled() { m().presenter.present_throttled(m().wire); }

void idle_wait() {
  WireClock& wire = m().wire;
  const Due due = wire.due(m().uarts);
  std::int64_t now = kUnpaced;
  if (wire.paced()) {
    // Catching up, the clock was past the next byte when last read.
    now = due.any ? wire.fine_now_past(due.first) : wire.fine_now();
    if (due.any && due.first <= now) {
      // Behind the line: the next characters are due already.
      present_throttled();
      take_due(now);
      return;
    }
  }
  // First: a line it reopens is waited on.
  std::int64_t timeout = m().waiter.timer_timeout(wire, m().uarts);
  if (due.any) {
    std::int64_t until = due.last;
    if (due.streaming || !m().waiter.keys_end_waits()) {
      until = std::min(until, due.first + WireClock::kMaxLag);
    } else if (due.last - due.first > 2 * WireClock::kEarly) {
      // The bulk of a block is dealt with while its tail comes, so that an
      // answer to its last byte goes out when that is due.
      until = due.last - WireClock::kEarly;
    }
    until -= now;
    timeout = steady::sooner(timeout, until);
  }
  if (due.stream_read) timeout = steady::sooner(timeout, WireClock::kMaxLag);
  timeout = m().presenter.before_wait(timeout, wire, due.any ? due.last : kNever,
                                      !due.streaming && m().waiter.keys_end_waits());
  m().waiter.wait(timeout, due.any, wire, m().uarts);
  sense_modem_lines();
  m().waiter.forget_clock_read();
  if (wire.paced()) {
    const std::int64_t after = wire.fine_now();
    if (due.any) wire.top_up(m().uarts, after - now);
    if (due.stream_read) wire.read_streams(m().uarts, after - now);
    if (due.any && after >= due.first) {
      poll_keys();
      take_due(after);
      pump_devices();
      return;
    }
    advance_wire(after);
  }
  poll_keys();
  pump_devices();
}

namespace {

// Lets wire time pass until `target`, sleeping only as far as the clock is
// behind, and ending early for input.
void wait_wire(std::int64_t target) {
  WireClock& wire = m().wire;
  if (target <= wire.wire()) return;
  if (g_shutdown) {
    // On the way out the wire does not hold the program up.
    advance_wire(target);
    return;
  }
  std::int64_t now = wire.fine_now_past(target);
  if (target > now) {
    // Bytes queued meanwhile keep the line busy here too.
    const Due due = wire.due(m().uarts);
    const std::int64_t timeout =
        m().presenter.before_wait(target - now, wire, due.any ? due.last : kNever,
                                  !due.streaming && m().waiter.keys_end_waits());
    m().waiter.wait(timeout, true, wire, m().uarts);
    sense_modem_lines();
    now = wire.fine_now();
  }
  advance_wire(std::min(target, now));
}

}  // namespace

void line_status_read(const Uart8250& u, std::uint8_t value, int repeats) {
  if (!m().wire.paced() || m().irq.in_handler()) return;
  if (!(value & kLsrThrEmpty) || (repeats >= 1 && !(value & kLsrTxEmpty))) {
    wait_wire(u.transmitter_next(m().wire.wire()));
  } else if (repeats >= 2) {
    wait_wire(m().wire.wire() + u.char_time_ns());
  }
}

}  // namespace detail

}  // namespace platform
