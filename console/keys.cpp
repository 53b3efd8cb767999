/*
 * Merges a one-code push-back slot with the keyboard, the slot served first.
 */
#include "console/keys.h"

#include "platform/keyboard.h"

namespace console {

std::int16_t ungetwert;
std::int16_t ungetflag;

std::int16_t getfkey() {
  if (ungetflag != 0) {
    ungetflag = 0;
    return ungetwert;
  }
  const int c = platform::getch() & 0xFF;
  if (c != 0) return static_cast<std::int16_t>(c);
  // A 0 means the scan code follows: 0, then 0x48, gives 0x148, kKeyUp.
  return static_cast<std::int16_t>(0x100 | (platform::getch() & 0xFF));
}

// A second push before a read replaces the first.
void ungetf(std::int16_t c) {
  ungetwert = c;
  ungetflag = 1;
}

std::int16_t fkbhit() { return (ungetflag != 0 || platform::kbhit()) ? 1 : 0; }

void reset_keys() {
  ungetwert = 0;
  ungetflag = 0;
}

}  // namespace console
