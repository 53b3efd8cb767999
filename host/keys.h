// Turns what curses reads from the terminal into the PC's key codes:
// 1..255 in code page 437, or 0x100 | scan code for extended keys.
#pragma once
#include <cstdint>
#include <deque>

namespace host {

// One result of get_wch: a curses key code (KEY_UP, ...) or a character.
struct KeyInput {
  bool keycode = false;
  std::uint32_t value = 0;
};

class KeyDecoder {
 public:
  void feed(const KeyInput& in);
  // Nothing more is waiting now: an Esc that no key followed is a plain Esc.
  void flush();
  bool next(int& code);
  // A resize was read since the last call.
  bool take_resize();
  // Nothing is held back for a following key.
  bool idle() const { return !esc_pending_ && out_.empty(); }

 private:
  void plain(const KeyInput& in);
  bool esc_pending_ = false;
  bool resized_ = false;
  std::deque<int> out_;
};

// Scan code of a letter or digit key (US positions), 0 for anything else.
int alt_scan_code(std::uint32_t ch);

}  // namespace host
