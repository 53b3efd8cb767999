// MIRAX ("neues Protokoll"): unframed records told apart by their first
// character and length. What the rest of the station sees of the family:
// its menu actions, its text tables and its registry record.
#pragma once
#include <cstdint>

#include "station/family.h"
#include "ui/menu.h"

namespace mirax {

std::int16_t MIRAXanfrage(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t MIRAXtiopen(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t MIRAXcredauf(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t MIRAXtagclr(std::int8_t cntr, char* A, const ui::MENDEF* m);

extern const char* const tx_MIRAX[7];

inline constexpr std::int16_t kProtokoll = 2;  // the line's protocol while MIRAX is spoken
inline constexpr std::int16_t kEvent = 0x101;  // the poll's event while MIRAX characters wait

extern const station::Family family;

}  // namespace mirax
