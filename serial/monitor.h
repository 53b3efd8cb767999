// Character input and output on the line, each character shown in the line
// monitor at the moment it is consumed or sent.
#pragma once
#include <cstdint>

#include "serial/link.h"

namespace serial {

std::int16_t readuart();  // 0..255, or kKeyPressed when a key waits while the ring is empty
void writeuart(std::int16_t c, std::int16_t hex);
void LSV2_Charout(std::int16_t c);
void MIRAX_Charout(std::int16_t c);

}  // namespace serial
