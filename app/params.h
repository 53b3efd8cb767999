// Menu lines that set parameters and send nothing: rules and headers, the
// port selector, the baud rate and the six parameter fields.
#pragma once
#include <cstdint>

#include "ui/menu.h"

namespace app {

// Their text tables (code page 437).
extern const char* const tx_com[7];
extern const char* const tx_SEPARAT[1];
extern const char* const tx_inpGrup[2];
extern const char* const tx_inpNode[2];
extern const char* const tx_inpkel[2];
extern const char* const tx_inptis[2];
extern const char* const tx_inpplu[2];
extern const char* const tx_inpstk[2];

std::int16_t SEPARATOR(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t chcom(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t inpBaud(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t inpGrup(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t inpNode(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t inpKelln(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t inpStueck(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t inpArtikel(std::int8_t cntr, char* A, const ui::MENDEF* m);
std::int16_t inpTisch(std::int8_t cntr, char* A, const ui::MENDEF* m);

}  // namespace app
