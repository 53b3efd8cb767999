// A machine wired to nothing real, for tests: scripted keys, an in-process
// peer on each line, a clock set by hand, and the screen read back as text
// and attributes.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform::testing {

// The other end of one line.
class TestPeer : public LineBackend {
 public:
  void send(std::string_view bytes);            // queued for the station to receive
  void send(std::initializer_list<int> bytes);  // 0..255 each
  // Every byte the station transmitted, in order.
  const std::vector<std::uint8_t>& sent() const { return sent_; }
  std::string sent_text() const { return {sent_.begin(), sent_.end()}; }
  void clear_sent() { sent_.clear(); }
  std::size_t pending() const { return inbox_.size(); }
  // Called for each byte the station transmits; may call send().
  std::function<void(std::uint8_t)> on_byte;
  LineFormat format{};
  bool dtr = false, rts = false;
  int configure_calls = 0;
  // What the far end drives (kLine* bits); -1: a line without them.
  int status_lines = -1;

  std::size_t queued() const override { return inbox_.size(); }
  bool receive(std::uint8_t& byte) override;
  bool peek(std::uint8_t& byte) const override;
  void transmit(std::uint8_t byte) override;
  void configure(const LineFormat& f) override;
  void modem(bool d, bool r) override;
  int modem_status() const override { return status_lines; }

 private:
  std::deque<std::uint8_t> inbox_;
  std::vector<std::uint8_t> sent_;
};

// The station waited with nothing scripted left to happen.
struct Stalled {};

// Installs a fresh headless machine for the life of the object (one per test;
// a second one alive at the same time throws std::logic_error).
class Headless {
 public:
  Headless();
  ~Headless();
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  TestPeer& peer(int com = 2);  // a peer is attached to every port

  void key(int code);                // 1..255 or 0x100 | scan code
  void keys(std::string_view text);  // plain keys, one per byte
  std::size_t keys_pending() const;

  void set_time(long s);
  void advance_time(long s);
  long time() const;

  // The lines run unpaced unless asked: a byte moves into the UART as soon
  // as the receiver is free, and the transmitter is never busy. Paced, they
  // follow a line clock in nanoseconds (from 0) that jumps ahead whenever
  // the station waits for the wire, so that what takes time on a line takes
  // it here without the test waiting; it moves by hand too (platform::
  // wire_time() follows it while the station waits).
  void pace_lines();
  std::int64_t line_clock() const;
  void advance_line_clock(std::int64_t ns);
  // Called each time the line clock jumped ahead by itself.
  std::function<void()> on_pass;

  // Called each time the station idles. Return true after making something
  // happen (a key, a byte, a tick); false, or no hook, throws Stalled.
  std::function<bool()> on_idle;
  // Instead of on_idle where set: sees what the wait watches and for how
  // long (-1: no limit), and may mark descriptors ready.
  std::function<bool(WaitSet& set, std::int64_t timeout_ns)> on_idle_watching;
  int idle_count() const;

  // Screen read-back, positions from 1 as on the PC.
  std::string row(int y) const;                                      // 80 code page 437 bytes
  std::string text(int left, int top, int right, int bottom) const;  // rows joined by '\n'
  std::uint8_t ch(int x, int y) const;
  std::uint8_t attr(int x, int y) const;
  std::uint8_t fg(int x, int y) const { return attr(x, y) & 0x0F; }
  std::uint8_t bg(int x, int y) const { return (attr(x, y) >> 4) & 0x07; }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::testing
