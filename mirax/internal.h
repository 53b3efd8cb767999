// Inside MIRAX: what the family record, the actions and the decoder share.
#pragma once
#include <cstdint>

#include "mirax/mirax.h"
#include "serial/unframed.h"

namespace mirax {

// The anfrmode value of the automatic MIRAX poll.
inline constexpr std::int16_t kAutoMode = 2;

// "E": the other side is asked to send; what follows shows in the receive
// monitor. Enter on the bon query line and the automatic mode send it.
inline void poll() { serial::send_poll(kProtokoll); }
void decode();  // the characters waiting in the receive ring

// A 16-bit value for %u, as the records and lines show it: unsigned.
inline unsigned u16(std::int16_t v) { return static_cast<unsigned>(static_cast<std::uint16_t>(v)); }

}  // namespace mirax
