// NOT BUILT YET: the request lines of the families that come later, and the
// decoders. Each line shows its text and passes every event on unchanged;
// these lines send nothing yet, and the decoders print nothing yet.
#include "app/pending.h"

#include <cstdio>

#include "app/decoders.h"
#include "app/state.h"
#include "app/ttst.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "ui/fkey.h"
#include "ui/number.h"

namespace {

using ui::MENDEF;

// Modes kept in range of the text tables.
std::int16_t bounded(std::int16_t v, std::int16_t hi) { return v >= 0 && v <= hi ? v : 0; }

void text(char* A, const char* t) { std::snprintf(A, ui::kLineSize, "%s", t); }

// Common command handling; `show` writes the line text.
template <typename Show>
std::int16_t inert(std::int8_t cntr, char* A, const MENDEF* m, Show show) {
  switch (cntr) {
    case ui::kQuery:
      return 1;
    case ui::kText:
      show(A, m);
      return 0;
    case ui::kInput:
      ui::ungetf(app::ttst());
      return 0;
    default:
      return 0;
  }
}

// The bon query lines of MIRAX and KAV: "... autom" while any automatic mode is on.
void query_text(char* A, const MENDEF* m) {
  const unsigned k = m->par == 0 && app::anfrmode != 0 ? 1 : 0;
  text(A, m->text[m->par + k]);
}

// The shared credit mode has texts only for 0 and 1 in the TOLV 600 and MIRAX lines.
std::int16_t credit_mode_01() { return std::int16_t(app::t600mode & 1); }

}  // namespace

namespace garno {

std::int16_t anfrmon(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) {
    text(a, e->text[2 * e->par + bounded(app::monact, 1)]);
  });
}

std::int16_t anfrkel(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) {
    ui::sprint_number(a, &e->text[2 * (2 * e->par + bounded(app::monact, 1))], &app::kelact);
  });
}

std::int16_t BonSend(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) {
    const unsigned k = e->par == 0 && app::boncrdmod == 1 ? 1 : 0;
    text(a, e->text[e->par + k]);
  });
}

std::int16_t tischant(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) {
    std::snprintf(a, ui::kLineSize, "%s%s", e->text[0], e->text[bounded(app::timode, 9) + 1]);
  });
}

std::int16_t tiopen(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) {
    ui::sprint_number(a, &e->text[2 * bounded(app::tiopenmode, 2)], &app::tisact);
  });
}

std::int16_t ticlear(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) {
    ui::sprint_number(a, &e->text[2 * bounded(app::ticlearmode, 3)], &app::tisact);
  });
}

std::int16_t tiOpenClr(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m,
               [](char* a, const MENDEF* e) { ui::sprint_number(a, &e->text[0], &app::tisact); });
}

}  // namespace garno

namespace tolv {

std::int16_t t600crd(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) {
    ui::sprint_number(a, &e->text[2 * credit_mode_01()], &app::pluact);
  });
}

std::int16_t t600clr(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m,
               [](char* a, const MENDEF* e) { text(a, e->text[bounded(app::monact, 1)]); });
}

}  // namespace tolv

namespace mirax {

std::int16_t MIRAXanfrage(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, query_text);
}

std::int16_t MIRAXtiopen(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) {
    ui::sprint_number(a, &e->text[e->par], &app::tisact);
  });
}

std::int16_t MIRAXcredauf(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) {
    ui::sprint_number(a, &e->text[e->par + 2 * credit_mode_01()], &app::pluact);
  });
}

std::int16_t MIRAXtagclr(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) { text(a, e->text[e->par]); });
}

}  // namespace mirax

namespace kav {

std::int16_t KAV_Anfrage(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, query_text);
}

std::int16_t KAV_TiOpen(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) {
    ui::sprint_number(a, &e->text[e->par], &app::tisact);
  });
}

std::int16_t KAV_Credit(std::int8_t cntr, char* A, const MENDEF* m, ui::PRGDEF*) {
  return inert(cntr, A, m, [](char* a, const MENDEF* e) {
    ui::sprint_number(a, &e->text[e->par + 2 * bounded(app::t600mode, 4)], &app::pluact);
  });
}

}  // namespace kav

// NOT BUILT YET: the decoders of the four families print nothing. The
// MIRAX and KAV ones take the waiting characters (the monitor shows them),
// or the poll would report them again at once, for ever.
namespace app {

namespace {
void drain() {
  while (serial::testuart() != 0) serial::readuart();
}
}  // namespace

void decode_tolv500() {}
void decode_garno4() {}
void decode_mirax() { drain(); }
void decode_kav() { drain(); }

}  // namespace app
