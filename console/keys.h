// One stream of 16-bit event codes: keys, received messages, the repeat
// timer and the redraw request, with a push-back slot for one code through
// which a reader hands an event on to the next.
#pragma once
#include <cstdint>

namespace console {

// Plain keys are 1..255 (code page 437), extended keys 0x100 | scan code.
inline constexpr std::int16_t kKeyTab = 9;
inline constexpr std::int16_t kKeyEnter = 13;
inline constexpr std::int16_t kKeyEsc = 27;
inline constexpr std::int16_t kKeyHome = 0x147;
inline constexpr std::int16_t kKeyUp = 0x148;
inline constexpr std::int16_t kKeyPgUp = 0x149;
inline constexpr std::int16_t kKeyLeft = 0x14B;
inline constexpr std::int16_t kKeyRight = 0x14D;
inline constexpr std::int16_t kKeyEnd = 0x14F;
inline constexpr std::int16_t kKeyDown = 0x150;
inline constexpr std::int16_t kKeyPgDn = 0x151;

// Events that no key produces, except the repeat event, which is also Alt+1.
inline constexpr std::int16_t kEvLsv2 = 0x100;  // an LSV2 block is in rbuff
// A character family's characters are waiting: each family names its own
// code from this range, where no extended key has its scan code.
inline constexpr std::int16_t kEvCharsFirst = 0x101;
inline constexpr std::int16_t kEvCharsLast = 0x10E;
inline constexpr std::int16_t kEvRepeat = 0x178;
inline constexpr std::int16_t kKeyAlt1 = kEvRepeat;
inline constexpr std::int16_t kEvRedraw = 0x200;  // an action has done its work

// Written by ungetf and getfkey only.
extern std::int16_t ungetwert;
extern std::int16_t ungetflag;

std::int16_t getfkey();  // 1..255, or 0x100 | scan code, or the pushed-back code
void ungetf(std::int16_t c);
std::int16_t fkbhit();  // 1 when getfkey would return at once
void reset_keys();      // empty push-back slot

}  // namespace console
