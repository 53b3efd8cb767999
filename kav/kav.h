// KAV: unframed records with a check character, answered "R" or "F". What
// the rest of the station sees of the family: its menu actions, its text
// tables and its registry record.
#pragma once
#include <cstdint>

#include "station/family.h"
#include "ui/menu.h"

namespace kav {

// Menu actions: the poll "E" (Enter) and the automatic poll (left, right);
// the table record; the credit record of the credit mode t600mode (0..4,
// chosen with left and right).
std::int16_t KAV_Anfrage(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t KAV_TiOpen(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t KAV_Credit(std::int8_t cntr, char* A, const ui::MENDEF* m);

extern const char* const tx_KAV_Chk[2];
extern const char* const tx_KAV_Crd[10];  // a format tag and a line per credit mode

inline constexpr std::int16_t kProtokoll = 3;  // the line's protocol while KAV is spoken
inline constexpr std::int16_t kEvent = 0x102;  // the poll's event while KAV characters wait

extern const station::Family family;

}  // namespace kav
