#include "platform/machine.h"

#include <array>
#include <chrono>
#include <csignal>

#include "platform/cpu.h"
#include "platform/internal.h"

namespace platform {

namespace {

constexpr std::uint8_t kMasterPowerOnMask = 0xB8;  // timer, keyboard, cascade open
constexpr std::uint8_t kSlavePowerOnMask = 0x9F;
constexpr int kCascadeInput = 2;
constexpr std::uint8_t kMasterVectorBase = 0x08;
constexpr std::uint8_t kSlaveVectorBase = 0x70;
constexpr auto kPresentInterval = std::chrono::milliseconds(40);

// Interrupt input of each COM port's UART; COM3 and COM4 share IRQ 15.
constexpr int kComIrq[4] = {4, 3, 15, 15};

volatile std::sig_atomic_t g_shutdown = 0;

struct Machine {
  std::array<Uart8250, 4> uarts;
  std::array<std::unique_ptr<LineBackend>, 4> lines;
  Pic8259 master{kMasterPowerOnMask};
  Pic8259 slave{kSlavePowerOnMask};
  KeySource* keys = nullptr;
  Display* display = nullptr;
  Clock* clock = nullptr;
  Idler* idler = nullptr;

  bool in_handler = false;
  std::uint64_t activity = 0;  // deliveries and keys read; UARTs and video count their own

  // Idle detection: the previous keyboard poll was empty and what had happened by then.
  bool last_poll_empty = false;
  std::uint64_t empty_poll_mark = 0;

  bool presented = false;
  std::uint64_t presented_generation = 0;
  std::chrono::steady_clock::time_point last_present{};
};

Machine& m() {
  static Machine machine;
  return machine;
}

std::uint64_t activity_mark() {
  std::uint64_t sum = m().activity + detail::video_state().generation;
  for (const auto& u : m().uarts) sum += u.activity();
  return sum;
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

int idle_timeout() {
  int timeout = -1;
  auto take = [&timeout](int ms) {
    if (ms >= 0 && (timeout < 0 || ms < timeout)) timeout = ms;
  };
  take(detail::clock().ms_to_next_second());
  for (auto& line : m().lines) {
    if (line) take(line->service());
  }
  return timeout;
}

void present_now() {
  if (!m().display) return;
  const Video& v = detail::video_state();
  m().display->present(v);
  m().presented = true;
  m().presented_generation = v.generation;
  m().last_present = std::chrono::steady_clock::now();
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
  g_shutdown = 0;
  detail::update_irq_lines();
}

void attach_line(int com, std::unique_ptr<LineBackend> backend) {
  if (com < 1 || com > 4) return;
  const auto i = static_cast<std::size_t>(com - 1);
  m().uarts[i].attach(nullptr);
  m().lines[i] = std::move(backend);
  m().uarts[i].attach(m().lines[i].get());
}

LineBackend* line(int com) {
  if (com < 1 || com > 4) return nullptr;
  return m().lines[static_cast<std::size_t>(com - 1)].get();
}

void set_key_source(KeySource* keys) { m().keys = keys; }

void set_display(Display* display) {
  m().display = display;
  m().presented = false;
}

void set_clock(Clock* clock) { m().clock = clock; }
void set_idler(Idler* idler) { m().idler = idler; }

int wait_fds(int* fds, int max) {
  int n = 0;
  auto add = [&](int fd) {
    if (fd >= 0 && n < max) fds[n++] = fd;
  };
  if (m().keys) add(m().keys->wait_fd());
  for (const auto& l : m().lines) {
    if (l) add(l->wait_fd());
  }
  return n;
}

void pump() {
  detail::check_shutdown();
  detail::pump_devices();
}

void present() {
  if (video_changed_since_present()) present_now();
}

void request_shutdown() { g_shutdown = 1; }

namespace detail {

Uart8250& uart(int index) { return m().uarts[static_cast<std::size_t>(index)]; }
Pic8259& master_pic() { return m().master; }
Pic8259& slave_pic() { return m().slave; }
bool in_handler() { return m().in_handler; }
void note_activity() { ++m().activity; }
KeySource* key_source() { return m().keys; }
Clock& clock() { return m().clock ? *m().clock : default_clock(); }

void update_irq_lines() {
  bool slave_line = false;
  for (int i = 0; i < 4; ++i) {
    const bool level = m().uarts[static_cast<std::size_t>(i)].irq();
    if (kComIrq[i] < 8) {
      m().master.set_line(kComIrq[i], level);
    } else {
      slave_line = slave_line || level;
    }
  }
  m().slave.set_line(15 - 8, slave_line);
}

void pump_devices() {
  if (m().in_handler) return;
  fill_keyboard();
  for (;;) {
    bool progress = false;
    for (auto& u : m().uarts) progress = u.take_from_line() || progress;
    update_irq_lines();
    progress = deliver_one() || progress;
    if (!progress) break;
  }
}

void check_shutdown() {
  if (g_shutdown && !m().in_handler) throw Shutdown{};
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
  if (m().display && video_changed_since_present() &&
      std::chrono::steady_clock::now() - m().last_present >= kPresentInterval) {
    present_now();
  }
}

void idle_wait() {
  present();
  if (m().idler) m().idler->idle(idle_timeout());
}

}  // namespace detail

}  // namespace platform
