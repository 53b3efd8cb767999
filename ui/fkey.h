// One stream of 16-bit key codes with a push-back slot for one code.
#pragma once
#include <cstdint>

namespace ui {

// Key codes: plain keys 1..255 (code page 437), extended keys 0x100 | scan code.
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
inline constexpr std::int16_t kKeyAlt1 = 0x178;  // same code as the repeat event

extern std::int16_t ungetwert;
extern std::int16_t ungetflag;

std::int16_t getfkey();  // 1..255, or 0x100 | scan code, or the pushed-back code
void ungetf(std::int16_t c);
std::int16_t fkbhit();  // 1 when getfkey would return at once

}  // namespace ui
