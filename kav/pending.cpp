// NOT BUILT YET: the KAV lines show their text and pass every event on
// unchanged, sending nothing; the decoder prints nothing. The commit that
// builds them deletes this file.
#include "console/keys.h"
#include "kav/internal.h"
#include "kav/kav.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "station/state.h"
#include "station/ttst.h"
#include "ui/action.h"
#include "ui/number.h"

namespace kav {

namespace {

using ui::MENDEF;

}  // namespace

std::int16_t KAV_Anfrage(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return ui::act(
      cntr,
      [&] {
        const unsigned k = m->par == 0 && station::anfrmode != 0 ? 1 : 0;
        ui::copy_line(A, m->text[m->par + k]);
      },
      ui::pass_on);
}

std::int16_t KAV_TiOpen(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return ui::act(
      cntr, [&] { ui::sprint_number(A, &m->text[m->par], &station::tisact); }, ui::pass_on);
}

std::int16_t KAV_Credit(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return ui::act(
      cntr,
      [&] {
        const std::int16_t mode =
            station::t600mode >= 0 && station::t600mode <= 4 ? station::t600mode : 0;
        ui::sprint_number(A, &m->text[m->par + 2 * mode], &station::pluact);
      },
      ui::pass_on);
}

// Takes the waiting characters (the monitor shows them), or the poll would
// report them again at once, for ever.
void decode() {
  while (serial::testuart() != 0) serial::readuart();
}

}  // namespace kav
