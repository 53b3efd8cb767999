// NOT BUILT YET: these GARNO 4 lines show their text and pass every event
// on unchanged, sending nothing; the decoder prints nothing. The commit that
// builds them deletes this file.
#include <cstdio>

#include "console/keys.h"
#include "garno/garno.h"
#include "garno/internal.h"
#include "garno/state.h"
#include "station/state.h"
#include "station/ttst.h"
#include "ui/action.h"
#include "ui/number.h"

namespace garno {

namespace {

using ui::MENDEF;

// Modes kept in range of the text tables.
std::int16_t bounded(std::int16_t v, std::int16_t hi) { return v >= 0 && v <= hi ? v : 0; }

}  // namespace

// The period picks one of two neighbouring texts: par 2 with monact 1 shows entry 5. A monact
// other than 0 or 1 shows the first of the two.
std::int16_t anfrmon(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return ui::act(
      cntr, [&] { ui::copy_line(A, m->text[2 * m->par + bounded(station::monact, 1)]); },
      ui::pass_on);
}

std::int16_t anfrkel(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return ui::act(
      cntr,
      [&] {
        // Each choice is a pair of entries, hence the outer factor 2: par 1 with monact 1 starts
        // at entry 6.
        ui::sprint_number(A, &m->text[2 * (2 * m->par + bounded(station::monact, 1))],
                          &station::kelact);
      },
      ui::pass_on);
}

std::int16_t BonSend(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return ui::act(
      cntr,
      [&] {
        // Only par 0 has a second text, shown while boncrdmod is 1; any other par shows its own
        // entry whatever the mode.
        const unsigned k = m->par == 0 && boncrdmod == 1 ? 1 : 0;
        ui::copy_line(A, m->text[m->par + k]);
      },
      ui::pass_on);
}

std::int16_t tischant(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  // Entry 0 is the fixed start of the line, so mode n takes entry n + 1: timode 9 reaches entry
  // 10, the last of tx_tischant.
  return ui::act(
      cntr,
      [&] { std::snprintf(A, ui::kLineSize, "%s%s", m->text[0], m->text[bounded(timode, 9) + 1]); },
      ui::pass_on);
}

std::int16_t tiopen(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return ui::act(
      cntr, [&] { ui::sprint_number(A, &m->text[2 * bounded(tiopenmode, 2)], &station::tisact); },
      ui::pass_on);
}

std::int16_t ticlear(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  // Two entries per mode: ticlearmode 3 starts at entry 6, and a value outside 0 to 3 falls back
  // to entry 0.
  return ui::act(
      cntr, [&] { ui::sprint_number(A, &m->text[2 * bounded(ticlearmode, 3)], &station::tisact); },
      ui::pass_on);
}

std::int16_t tiOpenClr(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return ui::act(
      cntr, [&] { ui::sprint_number(A, &m->text[0], &station::tisact); }, ui::pass_on);
}

void decode() {}

}  // namespace garno
