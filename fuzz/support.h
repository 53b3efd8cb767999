// What every fuzz target shares: the input read as a script, a machine
// built once per process and reset cheaply for each input, a peer on COM2
// that can play the other side of LSV2 exchanges, and the checks that must
// hold whatever the input was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/backends.h"
#include "platform/video.h"

namespace fuzz {

// The longest input worth running, defined by every target: beyond it an
// input only takes longer (the fuzzer's inputs grow to 4096 bytes
// otherwise). It is the fuzzer's -max_len unless the command line gives one.
extern const std::size_t kLongestInput;

// A broken invariant: said on stderr, then a crash that the fuzzer records.
[[noreturn]] void fail(const char* what, const std::string& detail = {});
#define FUZZ_CHECK(cond, ...)                                    \
  do {                                                           \
    if (!(cond)) ::fuzz::fail(#cond __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)

// The input, taken a byte at a time; 0 once it is used up.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
  std::uint8_t byte() { return p_ == end_ ? 0 : *p_++; }
  std::string bytes(std::size_t n);

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// The input is used up: the run for this input ends.
struct Done {};

// First in, first out, keeping its memory from input to input: a queue
// that allocated anew for every input would cost each run many allocations
// (each filled and quarantined by the address sanitizer).
template <class T>
class Queue {
 public:
  bool empty() const { return head_ == items_.size(); }
  std::size_t size() const { return items_.size() - head_; }
  void push(T item) { items_.push_back(item); }
  bool pop(T& item) {
    if (empty()) return false;
    item = items_[head_++];
    if (empty()) clear();
    return true;
  }
  void clear() {
    items_.clear();
    head_ = 0;
  }

 private:
  std::vector<T> items_;
  std::size_t head_ = 0;
};

// The other end of COM2. Plays the called station for the station's own
// bids (DLE '0', DLE '1') when `answer` is on, checks every block the
// station sends, and can call the station with a block of its own.
class Peer : public platform::LineBackend {
 public:
  void reset();  // empty; the memory is kept for the next input
  void send(const std::string& bytes);
  void call(const std::string& text);  // ENQ now, the block after DLE '0'
  bool answer = true;
  std::size_t pending() const { return inbox_.size(); }
  const std::vector<std::uint8_t>& sent() const { return sent_; }
  // Texts of the blocks the station sent, whole and checked.
  const std::vector<std::string>& blocks() const { return blocks_; }

  std::size_t queued() const override { return inbox_.size(); }
  bool receive(std::uint8_t& byte) override;
  void transmit(std::uint8_t byte) override;

 private:
  Queue<std::uint8_t> inbox_;
  std::vector<std::uint8_t> sent_;
  std::vector<std::string> blocks_;
  std::string outgoing_, text_;
  bool calling_ = false, in_block_ = false, after_etx_ = false;
  bool bid_taken_ = false;  // answered the station's ENQ: its block comes next
  int last_ = -1;
};

// The machine of every target: COM2 to the peer, keys and time from the
// script. Made once; reset() makes it new for the next input.
class Machine {
 public:
  static Machine& get();
  // Power-on state, the peer and the keys empty, the script `in` (none:
  // nothing to play).
  void reset(Input* in);
  // The script's run is over: nothing more to play.
  void drop_script() { in_ = nullptr; }
  Peer& peer() { return *peer_; }
  // When the script is used up: press Esc once (so that a wait for a
  // character ends) before the run ends.
  bool key_at_end = false;
  // For a character family's decoder: the peer plays no LSV2 side, and a
  // wait past the end of the script is ended by a key.
  void characters_only() {
    peer().answer = false;
    key_at_end = true;
  }
  // The end key was taken from the keyboard: the next wait past the end
  // presses it again.
  void end_key_taken() { end_key_pressed_ = false; }
  void key(int code);
  void advance_time(long s);
  // Called when the station waits: one step of the script (a key, bytes on
  // the line, a call, time passing), or Done when the input is used up.
  void step();
  // Polls since the last wait; a station that polls this often without
  // ever waiting is looping on its own.
  void polled();

 private:
  Machine();
  Peer* peer_ = nullptr;  // owned by the machine's COM2
  Input* in_ = nullptr;
  bool end_key_pressed_ = false;
  long polls_ = 0;
};

// One input's run: the machine made new with `script` played at the
// station's waits (none: a wait past the end key ends the run) and, when
// `start` is on, the station started. Its end forgets the script and frees
// what the run made (the peer's block texts, the menu's line stores), still
// inside the run, so that the fuzzer's leak check has nothing to chase; the
// machine's queues keep their memory.
class Run {
 public:
  explicit Run(Input* script = nullptr, bool start = true);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  Machine& machine() const { return m_; }
  Peer& peer() const { return m_.peer(); }

 private:
  Machine& m_;
};

// Cells outside the four windows (frame and titles) as open_screen drew
// them; they must never change.
void check_frame();
// Every cell outside the given windows is as it was in `before`.
void check_unchanged_outside(const platform::Video& before,
                             std::initializer_list<std::int16_t> windows);
// What a decoder shows stays in the message window; when it answered, its
// exchange also shows in the monitors.
void check_decoder_screen(const platform::Video& before, bool answered);
// A text buffer holds its NUL inside its size.
void check_terminated(const char* buf, std::size_t size, const char* name);
// The shared buffers, the port and window indices are in their ranges.
void check_station_state();

}  // namespace fuzz
