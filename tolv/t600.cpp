// The TOLV 600 test lines: a credit for an article, counted up or cancelled,
// and the clear of the day's or the month's totals.
#include <cstdio>

#include "console/keys.h"
#include "serial/lsv2.h"
#include "station/state.h"
#include "station/ttst.h"
#include "tolv/hex.h"
#include "tolv/internal.h"
#include "tolv/tolv.h"
#include "ui/action.h"
#include "ui/number.h"

namespace tolv {

namespace {

using ui::MENDEF;

// The credit mode shared with the other families' credit lines may hold up
// to 4; this line knows two modes and shows and sends the lowest bit.
int credit_mode() { return station::t600mode & 1; }
int clear_mode() { return station::monact == 1 ? 1 : 0; }

const char* const* credit_pair(const MENDEF* m) { return &m->text[2 * credit_mode()]; }

void send_credit() {
  using namespace station;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(tbuff, sizeof tbuff, tx_t600mes[credit_mode()], hex::byte(kelact), hex::low(pluact),
                hex::high(pluact), hex::low(stkact), hex::high(stkact));
#pragma GCC diagnostic pop
  serial::tx_lsv2(tbuff);
}

void credit_input(char* A, const MENDEF* m) {
  ui::keys(
      ui::edit_number(credit_pair(m), &station::pluact),
      [] {
        send_credit();
        return true;
      },
      [&](int) {
        station::t600mode = static_cast<std::int16_t>(1 - credit_mode());
        ui::sprint_number(A, credit_pair(m), &station::pluact);
        ui::line_current(A);
        return true;
      });
}

void clear_input(char* A, const MENDEF* m) {
  ui::keys(
      station::ttst(),
      [] {
        std::snprintf(station::tbuff, sizeof station::tbuff, "%s", tx_t600cms[clear_mode()]);
        serial::tx_lsv2(station::tbuff);
        return true;
      },
      [&](int) {
        station::monact = station::monact == 0 ? 1 : 0;
        ui::copy_line(A, m->text[clear_mode()]);
        ui::line_current(A);
        return true;
      });
}

}  // namespace

std::int16_t t600crd(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::act(
      cntr, [&] { ui::sprint_number(A, credit_pair(m), &station::pluact); },
      [&] { credit_input(A, m); });
}

std::int16_t t600clr(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::act(
      cntr, [&] { ui::copy_line(A, m->text[clear_mode()]); }, [&] { clear_input(A, m); });
}

}  // namespace tolv
