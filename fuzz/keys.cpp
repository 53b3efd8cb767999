// The terminal's key decoder fed with any sequence of what curses reads.
// Checked: every code is a PC key code (1..255 or 0x100 | scan code); a
// resize gives no key; nothing is held back after a flush; a plain
// character comes out as its code page 437 code.
#include "host/keys.h"

#include <curses.h>

#include "platform/cp437.h"
#include "support.h"

const std::size_t fuzz::kLongestInput = 4096;  // the libFuzzer default

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  host::KeyDecoder keys;
  std::size_t fed = 0, out = 0;
  auto drain = [&] {
    int code = 0;
    while (keys.next(code)) {
      ++out;
      FUZZ_CHECK(code >= 1 && code <= 0x1FF, "code " + std::to_string(code));
    }
  };
  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    host::KeyInput k;
    if (op < 0x40) {
      k = {true, static_cast<std::uint32_t>(KEY_MIN + in.byte() + (op & 1) * 256)};
    } else if (op < 0x60) {
      drain();
      keys.feed({true, static_cast<std::uint32_t>(KEY_RESIZE)});
      ++fed;
      int code = 0;
      FUZZ_CHECK(!keys.next(code), "a resize gave a key");
      FUZZ_CHECK(keys.take_resize(), "a resize went unnoticed");
      continue;
    } else if (op < 0xA0) {
      k = {false, static_cast<std::uint32_t>(in.byte())};  // ASCII and Latin-1
    } else if (op < 0xB0) {
      k = {false, 27};
    } else if (op < 0xF0) {
      std::uint32_t v = in.byte() | in.byte() << 8 | (in.byte() & 0x1F) << 16;
      k = {false, v};
    } else {
      keys.flush();
      drain();
      FUZZ_CHECK(keys.idle(), "something held back after a flush");
      continue;
    }
    // A character on its own, with nothing held back before it, comes out
    // as its code page 437 code (or not at all).
    const bool alone = keys.idle() && !k.keycode && k.value != 27;
    keys.feed(k);
    ++fed;
    if (alone) {
      int code = 0;
      if (keys.next(code)) {
        ++out;
        if (k.value >= 0x20 && k.value != 0x7F) {
          FUZZ_CHECK(code == platform::unicode_to_cp437(static_cast<char32_t>(k.value)),
                     "character " + std::to_string(k.value));
          FUZZ_CHECK(platform::cp437_to_unicode(static_cast<std::uint8_t>(code)) ==
                         static_cast<char32_t>(k.value),
                     "not the character typed");
        }
      }
    }
    drain();
    // An Esc waits for what follows; each input gives at most two codes.
    FUZZ_CHECK(out <= 2 * fed);
  }
  keys.flush();
  drain();
  FUZZ_CHECK(keys.idle());
  return 0;
}
