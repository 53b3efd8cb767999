/*
 * Builds KAV's outgoing records and runs the menu lines that send them. The table and credit lines
 * draw their text or pass the event to an input routine, which edits a number in the station's
 * state and formats the record into the shared tbuff. send_record() claims the line for KAV, and
 * send_checked() writes tbuff out with its check character, so tbuff must hold the finished,
 * terminated record before either is called. The poll line needs no tbuff.
 */
#include <cstdio>

#include "console/keys.h"
#include "kav/internal.h"
#include "kav/kav.h"
#include "platform/events.h"
#include "serial/link.h"
#include "serial/monitor.h"
#include "station/state.h"
#include "ui/action.h"
#include "ui/number.h"
#include "ui/query.h"

namespace kav {

namespace {

using ui::MENDEF;

constexpr std::int16_t kCreditModes = 5;

// A record of this side: the exchange shows in the send monitor and the
// line belongs to KAV from now on. No answer is awaited here; it comes as
// a character event for the decoder.
void send_record() {
  serial::own_record(kProtokoll);
  send_checked();
}

void table_input(const MENDEF* m) {
  ui::keys(
      ui::edit_number(&m->text[m->par], &station::tisact),
      [] {
        // Table 7 and waiter 12 give "@007012": with no separators in the record, the zeros keep
        // each field in its place.
        std::snprintf(station::tbuff, sizeof station::tbuff, "@%03u%03u", u16(station::tisact),
                      u16(station::kelact));
        send_record();
        return true;
      },
      ui::no_arrow);
}

// The credit mode as an index into the line's pairs; the other families'
// credit lines only ever leave 0 or 1 in it.
std::int16_t credit_mode() {
  const std::int16_t m = station::t600mode;
  return m >= 0 && m < kCreditModes ? m : 0;
}

// Each mode owns two neighbouring texts, the format tag and the line, so mode 3 starts at par + 6.
const char* const* credit_pair(const MENDEF* m) { return &m->text[m->par + 2 * credit_mode()]; }

void send_credit() {
  char* t = station::tbuff;
  const std::size_t n = sizeof station::tbuff;
  const unsigned plu = u16(station::pluact);
  switch (credit_mode()) {
    case 0:
      std::snprintf(t, n, "K%04u%04u", u16(station::stkact), plu);
      break;
    case 1:
      std::snprintf(t, n, "K%04u", plu);
      break;
    case 2:
      std::snprintf(t, n, "S%04u", plu);
      break;
    case 3:
      std::snprintf(t, n, "Q%03u%03u", u16(station::kelact), plu);
      break;
    // Only mode 4 gets here, since credit_mode() turns anything outside 0 to 4 into 0.
    default:
      std::snprintf(t, n, "q%03u%03u", u16(station::kelact), plu);
      break;
  }
  send_record();
}

void credit_input(char* A, const MENDEF* m) {
  ui::keys(
      ui::edit_number(credit_pair(m), &station::pluact),
      [] {
        send_credit();
        return true;
      },
      [&](int step) {
        std::int16_t& mode = station::t600mode;
        // The modes form a ring: left from 0 goes to 4, right from 4 to 0.
        if (step < 0)
          mode = mode <= 0 ? std::int16_t(kCreditModes - 1) : std::int16_t(mode - 1);
        else
          mode = mode >= kCreditModes - 1 || mode < 0 ? std::int16_t(0) : std::int16_t(mode + 1);
        // Drawn after the change, because credit_pair() reads the new mode.
        ui::sprint_number(A, credit_pair(m), &station::pluact);
        ui::line_current(A);
        return true;
      });
}

}  // namespace

void send_checked() {
  platform::events::report(platform::events::Kind::kRecordSent, serial::comact, station::tbuff);
  std::uint8_t check = 0;
  // For "@001002" the four zeros cancel out, leaving 40 ^ 31 ^ 32 = 43 in hexadecimal.
  for (const char* p = station::tbuff; *p != '\0'; ++p) {
    const auto c = static_cast<std::uint8_t>(*p);
    serial::writeuart(c, 0);
    check ^= c;
  }
  serial::writeuart(check, 1);
}

std::int16_t KAV_Anfrage(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::query_line(cntr, A, m, kAutoMode, [](const MENDEF*) { poll(); });
}

std::int16_t KAV_TiOpen(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::act(
      cntr, [&] { ui::sprint_number(A, &m->text[m->par], &station::tisact); },
      [&] { table_input(m); });
}

std::int16_t KAV_Credit(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::act(
      cntr, [&] { ui::sprint_number(A, credit_pair(m), &station::pluact); },
      [&] { credit_input(A, m); });
}

}  // namespace kav
