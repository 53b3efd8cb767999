#include <cstdio>

#include "garno/garno.h"
#include "garno/internal.h"
#include "serial/lsv2.h"
#include "station/state.h"
#include "ui/query.h"

namespace garno {

namespace {

void send_fixed(const char* text) {
  std::snprintf(station::tbuff, sizeof station::tbuff, "%s", text);
  serial::tx_lsv2(station::tbuff);
}

// The request of the entry's par: bon query, extra-storno deletion, version.
void send_request(const ui::MENDEF* m) {
  if (m->par < sizeof tx_frage / sizeof tx_frage[0]) send_fixed(tx_frage[m->par]);
}

}  // namespace

void bon_query() { send_fixed(tx_frage[0]); }

std::int16_t anfrage(std::int8_t cntr, char* A, const ui::MENDEF* m, ui::PRGDEF*) {
  return ui::query_line(cntr, A, m, kAutoMode, send_request);
}

}  // namespace garno
