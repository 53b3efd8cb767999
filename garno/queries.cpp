/*
 * Sends the bon, report and deletion requests of the menu lines. The report actions give ui::act
 * one function that draws the line and one that takes input; input either sends the request picked
 * by par and monact, or switches monact and redraws. Both kinds of report line share monact, so a
 * switch on one also changes what the other sends.
 */
#include <iterator>

#include "garno/garno.h"
#include "garno/internal.h"
#include "garno/messages.h"
#include "station/state.h"
#include "station/ttst.h"
#include "ui/action.h"
#include "ui/number.h"
#include "ui/query.h"

namespace garno {

namespace {

using ui::MENDEF;

// The request of the entry's par: bon query, extra-storno deletion, version.
void send_request(const MENDEF* m) {
  if (m->par < std::size(tx_frage)) send_text(tx_frage[m->par]);
}

// Day or month: one setting for every report and deletion line.
unsigned row(const MENDEF* m) { return 2 * m->par + (station::monact == 1 ? 1 : 0); }

// Any monact other than 1 becomes 1, matching row, which counts such a value as 0; so the text
// drawn and the request sent agree.
bool switch_period(char* A, const MENDEF* m, void (*text)(char*, const MENDEF*)) {
  station::monact = station::monact == 1 ? 0 : 1;
  text(A, m);
  ui::line_current(A);
  return true;
}

void anfrmon_text(char* A, const MENDEF* m) { ui::copy_line(A, m->text[row(m)]); }

void anfrmon_input(char* A, const MENDEF* m) {
  ui::keys(
      station::ttst(),
      [&] {
        // Par 4 with monact 1 gives row 9, "000656", the last request; a higher row sends nothing.
        if (row(m) < std::size(tx_fragemon)) send_text(tx_fragemon[row(m)]);
        return true;
      },
      [&](int) { return switch_period(A, m, anfrmon_text); });
}

// The number field pair of the row: format tag, then line format.
const char* const* kel_field(const MENDEF* m) { return &m->text[2 * row(m)]; }

void anfrkel_text(char* A, const MENDEF* m) {
  ui::sprint_number(A, kel_field(m), &station::kelact);
}

void anfrkel_input(char* A, const MENDEF* m) {
  ui::keys(
      ui::edit_number(kel_field(m), &station::kelact),
      [&] {
        // Par 1 with monact 1 gives row 3, so waiter 12 goes out as "0006470012".
        if (row(m) < std::size(tx_kelfrmon))
          send_formatted(tx_kelfrmon[row(m)], u16(station::kelact));
        return true;
      },
      [&](int) { return switch_period(A, m, anfrkel_text); });
}

}  // namespace

void bon_query() { send_text(tx_frage[0]); }

std::int16_t anfrage(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::query_line(cntr, A, m, kAutoMode, send_request);
}

std::int16_t anfrmon(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::act(
      cntr, [&] { anfrmon_text(A, m); }, [&] { anfrmon_input(A, m); });
}

std::int16_t anfrkel(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::act(
      cntr, [&] { anfrkel_text(A, m); }, [&] { anfrkel_input(A, m); });
}

}  // namespace garno
