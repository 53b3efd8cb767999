// Menu lines that set parameters and send nothing: rules and headers, the
// port selector, the baud rate and the six parameter fields.
#pragma once
#include <cstdint>

#include "ui/menu.h"

namespace app {

std::int16_t SEPARATOR(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);
std::int16_t chcom(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);
std::int16_t inpBaud(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);
std::int16_t inpGrup(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);
std::int16_t inpNode(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);
std::int16_t inpKelln(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);
std::int16_t inpStueck(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);
std::int16_t inpArtikel(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);
std::int16_t inpTisch(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R);

}  // namespace app
