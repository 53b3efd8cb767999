// GARNO 4 bon, extra-storno and version queries, and the automatic bon query.
#pragma once
#include <cstdint>

#include "ui/menu.h"

namespace garno {

// Request texts, by the entry's par: bon query (twice), extra-storno deletion, version.
extern const char* const tx_frage[4];

std::int16_t anfrage(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);

}  // namespace garno
