#include <cstdio>

#include "console/keys.h"
#include "mirax/internal.h"
#include "mirax/mirax.h"
#include "serial/monitor.h"
#include "station/state.h"
#include "station/ttst.h"
#include "ui/action.h"
#include "ui/number.h"
#include "ui/query.h"

namespace mirax {

namespace {

using ui::MENDEF;

// A seven-character record: the letter, a 3-digit count or table, the waiter.
// Values with more digits are written in full, so the record grows.
const char* record(char letter, std::int16_t first, std::int16_t waiter) {
  std::snprintf(station::tbuff, sizeof station::tbuff, "%c%03u%03u", letter, u16(first),
                u16(waiter));
  return station::tbuff;
}

// The table is cleared (waiter 0) and opened again for the waiter; the
// device's answer to the first record comes in between.
void tiopen_input(const MENDEF* m) {
  ui::keys(
      ui::edit_number(&m->text[m->par], &station::tisact),
      [] {
        serial::own_record(kProtokoll);
        serial::send_record(record('@', station::tisact, 0));
        serial::readuart();  // the answer, or a key, which stays for the menu
        serial::send_record(record('@', station::tisact, station::kelact));
        return true;
      },
      ui::no_arrow);
}

// Credit mode 1 cancels, 0 counts up. The mode is shared with lines that use
// more values; its low bit is the one that counts here.
std::int16_t cancel() { return station::t600mode & 1; }

const char* const* credit_pair(const MENDEF* m) { return &m->text[m->par + 2 * cancel()]; }

void credit_input(char* A, const MENDEF* m) {
  ui::keys(
      ui::edit_number(credit_pair(m), &station::pluact),
      [] {
        serial::own_record(kProtokoll);
        serial::send_record(record(cancel() != 0 ? 'S' : 'K', station::pluact, station::kelact));
        return true;
      },
      [&](int) {
        station::t600mode = std::int16_t(cancel() ^ 1);
        ui::sprint_number(A, credit_pair(m), &station::pluact);
        ui::line_current(A);
        return true;
      });
}

void tagclr_input() {
  ui::keys(
      station::ttst(),
      [] {
        serial::own_record(kProtokoll);
        serial::send_record("CYZ");
        return true;
      },
      ui::no_arrow);
}

}  // namespace

std::int16_t MIRAXanfrage(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::query_line(cntr, A, m, kAutoMode, [](const MENDEF*) { poll(); });
}

std::int16_t MIRAXtiopen(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::act(
      cntr, [&] { ui::sprint_number(A, &m->text[m->par], &station::tisact); },
      [&] { tiopen_input(m); });
}

std::int16_t MIRAXcredauf(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::act(
      cntr, [&] { ui::sprint_number(A, credit_pair(m), &station::pluact); },
      [&] { credit_input(A, m); });
}

std::int16_t MIRAXtagclr(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::act(
      cntr, [&] { ui::copy_line(A, m->text[m->par]); }, [&] { tagclr_input(); });
}

}  // namespace mirax
