// Character input and output on the line, each character shown in the line
// monitor at the moment it is consumed or sent.
#pragma once
#include <cstdint>

namespace serial {

extern std::int16_t tx;         // this program's exchange runs: send monitor
extern std::int16_t protokoll;  // 0 unknown, 1 LSV2, 2 MIRAX, 3 KAV

std::int16_t readuart();  // 0..255, or -2 when a key waits while the ring is empty
void writeuart(std::int16_t c, std::int16_t hex);
void LSV2_Charout(std::int16_t c);
void MIRAX_Charout(std::int16_t c);

}  // namespace serial
