#include "app/params.h"

#include <cstdio>
#include <cstring>

#include "app/state.h"
#include "app/ttst.h"
#include "serial/uart.h"
#include "ui/fkey.h"
#include "ui/number.h"

namespace app {

namespace {

void copy_text(char* A, const char* t) { std::snprintf(A, ui::kLineSize, "%s", t ? t : ""); }

// The port's text: label and the suffix of the port in use.
void com_text(char* A, const ui::MENDEF* m) {
  const std::int16_t c = serial::comact;
  const char* suffix = c >= 1 && c <= 4 ? m->text[c] : "";
  std::snprintf(A, ui::kLineSize, "%s%s", m->text[0], suffix);
}

// One number field: show the variable; edit it while current.
std::int16_t field(std::int8_t cntr, char* A, const ui::MENDEF* m, std::int16_t* var,
                   bool reopen_port) {
  switch (cntr) {
    case ui::kQuery:
      return 1;
    case ui::kText:
      ui::sprint_number(A, &m->text[m->par], var);
      return 0;
    case ui::kInput: {
      const std::int16_t ev = ui::edit_number(&m->text[m->par], var);
      if (ev == ui::kKeyEnter) {
        if (reopen_port) serial::chsio(serial::baud, serial::comact);
        ui::ungetf(kEvRedraw);
      } else {
        ui::ungetf(ev);
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

std::int16_t SEPARATOR(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  switch (cntr) {
    case ui::kQuery:
      return 1;
    case ui::kText:
      copy_text(A, m->text[m->par]);
      return 0;
    case ui::kInput:
      ui::ungetf(ttst());
      return 0;
    default:
      return 0;
  }
}

std::int16_t chcom(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  switch (cntr) {
    case ui::kQuery:
      return 1;
    case ui::kText:
      com_text(A, m);
      return 0;
    case ui::kInput: {
      const std::int16_t ev = ttst();
      if (ev != ui::kKeyLeft && ev != ui::kKeyRight) {
        ui::ungetf(ev);
        return 0;
      }
      std::int16_t port = std::int16_t(serial::comact + (ev == ui::kKeyLeft ? -1 : 1));
      if (port < 1) port = 4;
      if (port > 4) port = 1;
      serial::chsio(serial::baud, port);
      com_text(A, m);
      ui::line_current(A);
      ui::ungetf(kEvRedraw);
      return 0;
    }
    default:
      return 0;
  }
}

std::int16_t inpBaud(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  return field(cntr, A, m, &serial::baud, true);
}
std::int16_t inpGrup(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  return field(cntr, A, m, &g_Grup, false);
}
std::int16_t inpNode(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  return field(cntr, A, m, &g_Node, false);
}
std::int16_t inpKelln(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  return field(cntr, A, m, &kelact, false);
}
std::int16_t inpStueck(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  return field(cntr, A, m, &stkact, false);
}
std::int16_t inpArtikel(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  return field(cntr, A, m, &pluact, false);
}
std::int16_t inpTisch(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  return field(cntr, A, m, &tisact, false);
}

}  // namespace app
