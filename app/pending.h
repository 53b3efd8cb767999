// Menu lines whose requests are not built yet: they show their line text and
// pass every event on unchanged, sending nothing.
#pragma once
#include <cstdint>

#include "ui/menu.h"

#define PRUEFPLATZ_ACTION(name) \
  std::int16_t name(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF* R)

namespace garno {
PRUEFPLATZ_ACTION(anfrmon);
PRUEFPLATZ_ACTION(anfrkel);
PRUEFPLATZ_ACTION(BonSend);
PRUEFPLATZ_ACTION(tischant);
PRUEFPLATZ_ACTION(tiopen);
PRUEFPLATZ_ACTION(ticlear);
PRUEFPLATZ_ACTION(tiOpenClr);
}  // namespace garno

namespace tolv {
PRUEFPLATZ_ACTION(t600crd);
PRUEFPLATZ_ACTION(t600clr);
}  // namespace tolv

namespace mirax {
PRUEFPLATZ_ACTION(MIRAXanfrage);
PRUEFPLATZ_ACTION(MIRAXtiopen);
PRUEFPLATZ_ACTION(MIRAXcredauf);
PRUEFPLATZ_ACTION(MIRAXtagclr);
}  // namespace mirax

namespace kav {
PRUEFPLATZ_ACTION(KAV_Anfrage);
PRUEFPLATZ_ACTION(KAV_TiOpen);
PRUEFPLATZ_ACTION(KAV_Credit);
}  // namespace kav

#undef PRUEFPLATZ_ACTION
