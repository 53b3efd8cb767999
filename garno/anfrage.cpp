#include "garno/anfrage.h"

#include <cstdio>

#include "app/state.h"
#include "app/ttst.h"
#include "serial/lsv2.h"
#include "ui/fkey.h"

namespace garno {

const char* const tx_frage[4] = {"0018", "0018", "000657", "0005130001"};

namespace {

// The bon query entry (par 0) reads "... autom" while any automatic mode is on.
void entry_text(char* A, const ui::MENDEF* m) {
  const unsigned k = m->par == 0 && app::anfrmode != 0 ? 1 : 0;
  std::snprintf(A, ui::kLineSize, "%s", m->text[m->par + k]);
}

// Automatic bon queries on or off; off also ends an automatic MIRAX or KAV mode.
void switch_auto() {
  if (app::anfrmode != 0) {
    app::repwert = 0;
    app::reptime = 0;
    app::anfrmode = 0;
  } else {
    app::repwert = app::kEvRepeat;
    app::reptime = 1;
    app::anfrmode = 1;
  }
}

}  // namespace

std::int16_t anfrage(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  switch (cntr) {
    case ui::kQuery:
      return 1;
    case ui::kText:
      entry_text(A, m);
      return 0;
    case ui::kInput: {
      const std::int16_t ev = app::ttst();
      if (ev == ui::kKeyEnter) {
        if (m->par < sizeof tx_frage / sizeof tx_frage[0]) {
          std::snprintf(app::tbuff, sizeof app::tbuff, "%s", tx_frage[m->par]);
          serial::tx_lsv2(app::tbuff);
        }
        ui::ungetf(app::kEvRedraw);
      } else if (ev == ui::kKeyLeft || ev == ui::kKeyRight) {
        if (m->par == 0) {
          switch_auto();
          entry_text(A, m);
          ui::line_current(A);
        }
        ui::ungetf(app::kEvRedraw);
      } else {
        ui::ungetf(ev);
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace garno
