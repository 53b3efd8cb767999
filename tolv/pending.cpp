// NOT BUILT YET: the TOLV 600 lines show their text and pass every event on
// unchanged, sending nothing; the TOLV 500 decoder prints nothing. The
// commit that builds them deletes this file.
#include "console/keys.h"
#include "station/state.h"
#include "station/ttst.h"
#include "tolv/internal.h"
#include "tolv/tolv.h"
#include "ui/action.h"
#include "ui/number.h"

namespace tolv {

namespace {

using ui::MENDEF;

}  // namespace

std::int16_t t600crd(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return ui::act(
      cntr, [&] { ui::sprint_number(A, &m->text[2 * (station::t600mode & 1)], &station::pluact); },
      ui::pass_on);
}

std::int16_t t600clr(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return ui::act(
      cntr, [&] { ui::copy_line(A, m->text[station::monact == 1 ? 1 : 0]); }, ui::pass_on);
}

void decode() {}

}  // namespace tolv
