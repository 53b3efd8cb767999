// Character input and output on the line, each character shown in the line
// monitor at the moment it is consumed or sent.
#pragma once
#include <cstdint>

#include "serial/link.h"

namespace serial {

// 0..255, or kKeyPressed when a key waits while the ring is empty. A line
// lost or back while it waits ends the wait the same way: a device that went
// away never answers, and nobody may be there to press a key.
std::int16_t readuart();
// "line lost" or "line back" where the last readuart ended on the line;
// null where it did not.
const char* line_ended_wait();
void writeuart(std::int16_t c, std::int16_t hex);
void LSV2_Charout(std::int16_t c);
// Unframed records: the letters that begin a record in cyan, one-letter
// answers in green, each ending the monitor line.
void MIRAX_Charout(std::int16_t c);

// How the monitor shows a character while protokoll has the given value
// (1..kProtokollLast); the station sets them from its family list.
using Charout = void (*)(std::int16_t c);
void set_charout(std::int16_t protokoll, Charout show);

}  // namespace serial
