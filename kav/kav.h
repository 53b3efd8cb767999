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
std::int16_t KAV_Anfrage(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);
std::int16_t KAV_TiOpen(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);
std::int16_t KAV_Credit(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);

extern const char* const tx_KAV_Chk[2];
extern const char* const tx_KAV_Crd[10];  // a format tag and a line per credit mode

// Characters while protokoll is 3 (event 0x102); automatic mode 3.
extern const station::Family family;

}  // namespace kav
