// What the emulated PC is wired to: a line per COM port, the keys, the
// display, the clock and the idle wait. The host (platform/host) and the
// tests (platform/testing) implement them.
#pragma once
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
  bool operator==(const LineFormat&) const = default;
};

// What a COM port's cable leads to.
class LineBackend {
 public:
  virtual ~LineBackend() = default;
  // File descriptor that becomes readable when bytes arrive; -1 for none.
  virtual int wait_fd() const { return -1; }
  // Next received byte, without waiting.
  virtual bool receive(std::uint8_t& byte) = 0;
  // Send one byte. Returns promptly: a byte the host cannot take is lost,
  // as on a line with nothing attached.
  virtual void transmit(std::uint8_t byte) = 0;
  virtual void configure(const LineFormat& /*format*/) {}
  virtual void modem(bool /*dtr*/, bool /*rts*/) {}
  // Housekeeping (reconnecting a device that went away). Returns the
  // milliseconds until it wants to be called again, or -1.
  virtual int service() { return -1; }
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual int wait_fd() const { return -1; }
  // Next key without waiting: 1..255 (code page 437) or 0x100 | scan code.
  virtual bool next_key(int& code) = 0;
};

class Display {
 public:
  virtual ~Display() = default;
  // Bring the screen up to date with video memory.
  virtual void present(const Video& video) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual long seconds() = 0;
  // Milliseconds until seconds() next changes; -1 if it only moves by hand.
  virtual int ms_to_next_second() { return -1; }
};

// Where the machine waits when the program polls with nothing to do.
class Idler {
 public:
  virtual ~Idler() = default;
  // Block until one of the machine's wait fds is readable, a signal came,
  // or timeout_ms passed (-1: no limit). Headless idlers run a script.
  virtual void idle(int timeout_ms) = 0;
};

}  // namespace platform
