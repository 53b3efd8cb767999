// TOLV terminals: TOLV 500 order terminals answered from the table memory,
// and the TOLV 600 test messages. What the rest of the station sees of the
// family: its menu actions, its text tables and its registry record.
#pragma once
#include <cstdint>

#include "station/family.h"
#include "ui/menu.h"

namespace tolv {

std::int16_t t600crd(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t t600clr(std::int8_t cntr, char* A, const ui::MENDEF* m);

extern const char* const tx_subT600[2];
extern const char* const tx_t600crd[4];
extern const char* const tx_t600clr[2];

// LSV2 blocks from node 55 are TOLV 500 terminal messages.
extern const station::Family family;

}  // namespace tolv
