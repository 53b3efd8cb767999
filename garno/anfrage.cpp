#include <cstdio>

#include "console/keys.h"
#include "garno/garno.h"
#include "garno/internal.h"
#include "serial/lsv2.h"
#include "station/automode.h"
#include "station/state.h"
#include "station/ttst.h"
#include "ui/action.h"

namespace garno {

namespace {

// The bon query entry (par 0) reads "... autom" while any automatic mode is on.
void entry_text(char* A, const ui::MENDEF* m) {
  const unsigned k = m->par == 0 && station::anfrmode != 0 ? 1 : 0;
  ui::copy_line(A, m->text[m->par + k]);
}

void send_fixed(const char* text) {
  std::snprintf(station::tbuff, sizeof station::tbuff, "%s", text);
  serial::tx_lsv2(station::tbuff);
}

void input(char* A, const ui::MENDEF* m) {
  const std::int16_t ev = station::ttst();
  if (ev == console::kKeyEnter) {
    if (m->par < sizeof tx_frage / sizeof tx_frage[0]) send_fixed(tx_frage[m->par]);
    console::ungetf(console::kEvRedraw);
  } else if (ev == console::kKeyLeft || ev == console::kKeyRight) {
    if (m->par == 0) {
      station::switch_auto(1);
      entry_text(A, m);
      ui::line_current(A);
    }
    console::ungetf(console::kEvRedraw);
  } else {
    console::ungetf(ev);
  }
}

}  // namespace

void bon_query() { send_fixed(tx_frage[0]); }

std::int16_t anfrage(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  return ui::act(
      cntr, [&] { entry_text(A, m); }, [&] { input(A, m); });
}

}  // namespace garno
