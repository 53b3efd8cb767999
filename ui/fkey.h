// One stream of 16-bit key codes with a push-back slot for one code.
#pragma once
#include <cstdint>

namespace ui {

extern std::int16_t ungetwert;
extern std::int16_t ungetflag;

std::int16_t getfkey();  // 1..255, or 0x100 | scan code, or the pushed-back code
void ungetf(std::int16_t c);
std::int16_t fkbhit();   // 1 when getfkey would return at once

}  // namespace ui
