// Inside KAV: what the family record and the actions share.
#pragma once
#include <cstdint>

#include "kav/kav.h"
#include "serial/unframed.h"

namespace kav {

inline constexpr std::int16_t kAutoMode = 3;  // anfrmode of the automatic poll

// A 16-bit parameter or field as the records and lines show it: unsigned.
inline unsigned u16(std::int16_t v) { return static_cast<std::uint16_t>(v); }

// "E" without a check character, shown in the receive monitor
inline void poll() { serial::send_poll(kProtokoll); }
void decode();  // reads one record from the receive ring, answers and shows it

// Sends tbuff and then its check character (the exclusive OR of its
// characters, shown in hexadecimal), with the monitor flags as they stand.
void send_checked();

}  // namespace kav
