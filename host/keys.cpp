/*
 * Translates terminal input one item at a time and queues the resulting key codes until they are
 * fetched. Each item goes through feed, which passes ordinary keys on to plain, and next takes the
 * codes out in the order they came. An Esc is held back because the item after it decides its
 * meaning, so the caller must call flush once input pauses. A resize sets a flag and never enters
 * the queue.
 */
#include "host/keys.h"

#include <curses.h>

#include "platform/cp437.h"

namespace host {
namespace {

constexpr int kExtended = 0x100;
constexpr int kEsc = 27;

int function_key(std::uint32_t key) {
  for (int n = 1; n <= 10; ++n) {
    // F1 gives 0x13B and F10 0x144; F11 and F12 lie outside this run and are handled below.
    if (key == static_cast<std::uint32_t>(KEY_F(n))) return kExtended | (0x3A + n);
  }
  if (key == static_cast<std::uint32_t>(KEY_F(11))) return kExtended | 0x85;
  if (key == static_cast<std::uint32_t>(KEY_F(12))) return kExtended | 0x86;
  switch (key) {
    case KEY_HOME:
      return kExtended | 0x47;
    case KEY_UP:
      return kExtended | 0x48;
    case KEY_PPAGE:
      return kExtended | 0x49;
    case KEY_LEFT:
      return kExtended | 0x4B;
    case KEY_RIGHT:
      return kExtended | 0x4D;
    case KEY_END:
      return kExtended | 0x4F;
    case KEY_DOWN:
      return kExtended | 0x50;
    case KEY_NPAGE:
      return kExtended | 0x51;
    case KEY_IC:
      return kExtended | 0x52;
    case KEY_DC:
      return kExtended | 0x53;
    case KEY_BTAB:
      return kExtended | 0x0F;
    case KEY_ENTER:
      return 13;
    case KEY_BACKSPACE:
      return 8;
    default:
      return -1;
  }
}

}  // namespace

int alt_scan_code(std::uint32_t ch) {
  // Top row 1..9, 0 as the PC reports them with Alt held.
  if (ch >= '1' && ch <= '9') return 0x78 + static_cast<int>(ch - '1');
  if (ch == '0') return 0x81;
  if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
  // The index is the distance from scan code 0x10, and the zeros fill the codes between the letter
  // rows: s stands at index 15 and gives 0x1F.
  static constexpr char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  // q is scan code 0x10, a 0x1E, z 0x2C.
  for (int i = 0; i < static_cast<int>(sizeof kRows) - 1; ++i) {
    if (kRows[i] != '\0' && static_cast<std::uint32_t>(kRows[i]) == ch) return 0x10 + i;
  }
  return 0;
}

void KeyDecoder::feed(const KeyInput& in) {
  if (in.keycode && in.value == static_cast<std::uint32_t>(KEY_RESIZE)) {
    resized_ = true;
    return;
  }
  // The flag is cleared first, since plain may set it again: of two Esc in a row the first is
  // queued and the second held. Esc then x gives the single code 0x12D, while Esc then an arrow
  // gives 27 followed by the arrow's code.
  if (esc_pending_) {
    esc_pending_ = false;
    // A letter or digit right behind Esc is what the terminal sends for Alt.
    if (!in.keycode) {
      if (const int scan = alt_scan_code(in.value)) {
        out_.push_back(kExtended | scan);
        return;
      }
    }
    out_.push_back(kEsc);
  }
  plain(in);
}

void KeyDecoder::plain(const KeyInput& in) {
  if (in.keycode) {
    if (const int code = function_key(in.value); code >= 0) out_.push_back(code);
    return;
  }
  const std::uint32_t ch = in.value;
  if (ch == kEsc) {
    esc_pending_ = true;
  } else if (ch == '\r' || ch == '\n') {
    out_.push_back(13);
  } else if (ch == 0x7F || ch == 8) {
    out_.push_back(8);
  } else if (ch >= 1 && ch < 0x20) {
    out_.push_back(static_cast<int>(ch));  // Tab and the Ctrl letters as on the PC
  } else if (ch >= 0x20) {
    // A character without a place in the code page is dropped.
    if (const int code = platform::unicode_to_cp437(static_cast<char32_t>(ch)); code > 0) {
      out_.push_back(code);
    }
  }
}

void KeyDecoder::flush() {
  if (esc_pending_) {
    esc_pending_ = false;
    out_.push_back(kEsc);
  }
}

bool KeyDecoder::next(int& code) {
  if (out_.empty()) return false;
  code = out_.front();
  out_.pop_front();
  return true;
}

bool KeyDecoder::take_resize() {
  const bool r = resized_;
  resized_ = false;
  return r;
}

}  // namespace host
