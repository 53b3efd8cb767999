// The key poll and the idle wait: when the key source is read, what a wait
// watches, what the lines collected goes out before it, and what it found.
#pragma once
#include <cstdint>

#include "platform/backends.h"
#include "platform/wire_clock.h"

namespace platform::detail {

class Waiter {
 public:
  // Forgets what waits and polls saw; the source and idler stay.
  void reset();
  void set_key_source(KeySource* keys);
  KeySource* key_source() const { return keys_; }
  // A key typed ends a wait: the source has a descriptor, or there is none.
  bool keys_end_waits() const { return !keys_ || key_fd_ >= 0; }
  void set_idler(Idler* idler) { idler_ = idler; }
  Idler* idler() const { return idler_; }

  // Takes a key from the source into the keyboard when that is empty: at
  // every call for a source without a descriptor, else when a wait saw it
  // readable, it holds keys, or a few milliseconds have passed. True when
  // a key was taken.
  bool poll_keys(WireClock& clock, const Uarts& uarts);
  void key_read() { ++keys_read_; }
  std::uint64_t keys_read() const { return keys_read_; }

  // Idle detection: a keyboard poll found no key with nothing changed (the
  // mark) since the previous one, which found none either.
  bool second_empty_poll(std::uint64_t mark);
  void empty_poll_done(std::uint64_t mark) { empty_poll_mark_ = mark; }
  void key_seen() { last_poll_empty_ = false; }

  // The program looked at the clock's seconds: a wait ends when they change.
  void note_clock_read() { clock_read_ = true; }
  void forget_clock_read() { clock_read_ = false; }
  // A UART handed a byte to its line.
  void note_transmit() { unflushed_ = true; }
  // What the lines collected goes out before every wait and whenever the
  // program looks for a key, which it does between its steps.
  void flush_lines(const Uarts& uarts);

  // The keys while a key can be taken and none was seen; a line while its
  // queue is empty and its receiver free (a port nobody reads costs nothing
  // however much waits; a streaming line is read after the wait instead).
  void build_wait_set(WaitSet& set, const Uarts& uarts, const WireClock& clock) const;
  // The clock's next second when the program has been looking at it, and
  // line housekeeping; -1 for none.
  std::int64_t timer_timeout(WireClock& clock, const Uarts& uarts) const;
  // Waits in the idler up to timeout_ns (-1: no limit), or until input.
  // `pass`: wire time has to pass (headless idlers let their clock run).
  // Lines that became readable are filled.
  void wait(std::int64_t timeout_ns, bool pass, WireClock& clock, const Uarts& uarts);

 private:
  void after_wait(const WaitSet& set, WireClock& clock, const Uarts& uarts);

  KeySource* keys_ = nullptr;
  int key_fd_ = -1;  // the key source's descriptor, fixed while it is set
  Idler* idler_ = nullptr;
  bool keys_ready_ = false;  // a wait saw the key source's descriptor readable
  std::int64_t last_key_poll_ = kNever;
  bool last_poll_empty_ = false;
  std::uint64_t empty_poll_mark_ = 0;  // what had happened by the last empty poll
  std::uint64_t keys_read_ = 0;
  bool clock_read_ = false;  // since the last idle wait
  bool unflushed_ = false;   // a UART transmitted since the lines were last flushed
};

}  // namespace platform::detail
