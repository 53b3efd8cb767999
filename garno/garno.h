// GARNO 4: the billing nodes and terminals on LSV2 blocks. What the rest of
// the station sees of the family: its menu actions, its text tables and its
// registry record.
#pragma once
#include <cstdint>

#include "station/family.h"
#include "ui/menu.h"

namespace garno {

// Menu actions.
std::int16_t anfrage(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t anfrmon(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t anfrkel(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t BonSend(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t tischant(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t tiopen(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t ticlear(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t tiOpenClr(std::int8_t cntr, char* A, const ui::MENDEF* m);

// Text tables of the menu lines (code page 437). tx_anfrage and tx_tiopclr
// also serve the MIRAX and KAV bon query and table lines.
extern const char* const tx_anfrage[4];
extern const char* const tx_GARNO_4[3];
extern const char* const tx_anfrmon[10];
extern const char* const tx_abrekel[8];
extern const char* const tx_BonSend[2];
extern const char* const tx_tischant[11];
extern const char* const tx_openmode[6];
extern const char* const tx_clearmod[8];
extern const char* const tx_tiopclr[2];

// Every node but the TOLV 500 terminals' is a GARNO 4 node.
extern const station::Family family;

}  // namespace garno
