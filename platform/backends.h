// What the emulated PC is wired to: a line per COM port, the keys, the
// display, the clock and the idle wait. The host (host/, lines/) and the
// tests (platform/testing) implement them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

struct Video;

// Character format from the UART's divisor latch and line control register.
struct LineFormat {
  std::uint16_t divisor = 12;  // 0 is taken as 65536 by the chip
  int data_bits = 8;           // 5..8
  char parity = 'N';           // N, O, E, M (mark), S (space)
  int stop_bits = 1;           // 1 or 2
  std::uint32_t rate() const { return 115200u / (divisor ? divisor : 65536u); }
  // Start bit, data bits, parity and stop bits on the wire; "two" stop bits
  // are one and a half with 5 data bits, as the 8250 sends them.
  std::int64_t char_time_ns() const {
    const std::int64_t half_bits = 2 * (1 + data_bits + (parity == 'N' ? 0 : 1)) +
                                   (stop_bits == 2 ? (data_bits == 5 ? 3 : 4) : 2);
    const std::int64_t d = divisor ? divisor : 65536;
    return half_bits * d * 1'000'000'000 / (2 * 115200);
  }
  bool operator==(const LineFormat&) const = default;
};

// Status lines the far end drives, as the 8250's modem status register
// holds them.
inline constexpr std::uint8_t kLineCts = 0x10;
inline constexpr std::uint8_t kLineDsr = 0x20;
inline constexpr std::uint8_t kLineRi = 0x40;
inline constexpr std::uint8_t kLineDcd = 0x80;
inline constexpr std::uint8_t kStatusLines = kLineCts | kLineDsr | kLineRi | kLineDcd;

// Where a line keeps the bytes it has queued, so that the UART takes them
// without a call for each: the next one is bytes[*pos] while *pos < *end,
// and taking it moves *pos on. The pointers stay valid for the line's life.
struct QueueView {
  const std::uint8_t* bytes = nullptr;
  std::size_t* pos = nullptr;
  const std::size_t* end = nullptr;
};

// What a COM port's cable leads to. Received bytes wait in the backend's
// own queue; the UART takes them from there one at a time, at the pace of
// the line, and what is not queued yet stays with the host.
class LineBackend {
 public:
  virtual ~LineBackend() = default;
  // File descriptor that becomes readable when bytes arrive; -1 for none.
  virtual int wait_fd() const { return -1; }
  // Reads what the host has (a few KB at most) into the queue, without
  // waiting. The machine calls it when a wait found wait_fd() readable.
  virtual void fill() {}
  // Reads more behind the bytes still queued, when the queue runs short,
  // without waiting. The machine calls it after a long wait for the wire,
  // so that a peer that keeps writing is read before the queue runs out.
  virtual void top_up() {}
  // Bytes in the queue; no system call.
  virtual std::size_t queued() const = 0;
  // Next byte from the queue; no system call.
  virtual bool receive(std::uint8_t& byte) = 0;
  // The byte receive() would give next, left in the queue; false when the
  // queue is empty or the line cannot tell (set_byte_taken_alone()).
  virtual bool peek(std::uint8_t& /*byte*/) const { return false; }
  // The queue itself, for a line whose receive() and peek() do no more
  // than read it; none (receive() is called) for any other. Asked once,
  // when the line is attached.
  virtual QueueView queue_view() { return {}; }
  // Send one byte. Returns promptly: a byte the host cannot take is lost,
  // as on a line with nothing attached. A backend may collect bytes until
  // flush(), which the machine calls before every wait.
  virtual void transmit(std::uint8_t byte) = 0;
  virtual void flush() {}
  virtual void configure(const LineFormat& /*format*/) {}
  virtual void modem(bool /*dtr*/, bool /*rts*/) {}
  // The status lines as last learnt (kLine* bits), or -1 where the line has
  // none (a pseudo-terminal, a plain socket) or has not said yet. No system
  // call: the machine asks after every wait.
  virtual int modem_status() const { return -1; }
  // Holds the line at space (a break) or lets it go; false where the line
  // has none (a pseudo-terminal, a socket).
  virtual bool set_break(bool /*on*/) { return false; }
  // Housekeeping (reconnecting a device that went away). Returns the
  // milliseconds until it wants to be called again, or -1.
  virtual int service() { return -1; }

  // The COM port the line is wired to, named in what it reports (lost,
  // back); 0 until it is told.
  void set_port(int com) { port_ = com; }
  int port() const { return port_; }

 private:
  int port_ = 0;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Becomes readable when keys arrive; -1 for none. Read once, when the
  // source is set.
  virtual int wait_fd() const { return -1; }
  // Next key without waiting: 1..255 (code page 437) or 0x100 | scan code.
  virtual bool next_key(int& code) = 0;
  // Keys already read from the host and not handed out yet, so that
  // wait_fd() does not show them.
  virtual bool holding() const { return false; }
};

class Display {
 public:
  virtual ~Display() = default;
  // Bring the screen up to date with video memory.
  virtual void present(const Video& video) = 0;
};

// Wire time of lines that are not paced.
inline constexpr std::int64_t kUnpaced = -1;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual long seconds() = 0;
  // Milliseconds until seconds() next changes; -1 if it only moves by hand.
  virtual int ms_to_next_second() { return -1; }
  // A steady time in nanoseconds that paces the lines. kUnpaced for none:
  // the lines then run unpaced (a byte moves into the UART as soon as the
  // receiver is free, and the transmitter is never busy).
  virtual std::int64_t nanoseconds() { return -1; }
  // The same time read cheaply, a few milliseconds coarse: enough for how
  // often the screen is drawn and the keys are read.
  virtual std::int64_t coarse_nanoseconds() { return nanoseconds(); }
};

// The descriptors one wait watches, which of them became readable, and
// whether a signal ended it.
struct WaitSet {
  static constexpr int kMax = 8;
  int fd[kMax] = {};
  bool ready[kMax] = {};
  int count = 0;
  bool signalled = false;
  void add(int f) {
    if (f >= 0 && count < kMax) {
      fd[count] = f;
      ready[count++] = false;
    }
  }
};

// Where the machine waits.
class Idler {
 public:
  virtual ~Idler() = default;
  // Nothing to do: block until one of the set's fds is readable (marked in
  // `ready`), a signal came, or timeout_ns passed (-1: no limit). Headless
  // idlers run a script.
  virtual void idle(std::int64_t timeout_ns, WaitSet& set) = 0;
  // Wire time has to pass (a paced byte is due later, the transmitter is
  // busy): the same wait, ended early by input. Headless idlers let their
  // clock run instead.
  virtual void pass(std::int64_t timeout_ns, WaitSet& set) { idle(timeout_ns, set); }
};

}  // namespace platform
