#include <cstdint>

#include "garno/garno.h"
#include "garno/internal.h"
#include "garno/messages.h"
#include "garno/state.h"
#include "station/state.h"
#include "station/ttst.h"
#include "ui/action.h"

namespace garno {

namespace {

using ui::MENDEF;

// A credit goes to a group (its two lowest bits, as 16, 32 or 48) or, with
// group 0, to a single node 0..15; a bon to node 0.
int address() {
  if (boncrdmod != 1) return 0;
  if (station::g_Grup != 0) return (station::g_Grup * 16) & 0x30;
  return station::g_Node & 0x0F;
}

void send_record() {
  const std::uint32_t flags = boncrdmod == 1 ? kCreditFlags : kBonFlags;
  const std::int16_t count = sendcnt;
  // Counts records built, not delivered: a failed send is not taken back.
  sendcnt = static_cast<std::int16_t>((sendcnt + 1) % 8);
  send_formatted(kFmtBon, address(), static_cast<unsigned long>(flags), int(station::kelact), 1,
                 int(station::tisact), int(station::stkact), int(station::pluact),
                 static_cast<long>(std::int32_t(station::stkact) * 100), u16(count));
}

void text(char* A, const MENDEF* m) {
  const unsigned k = m->par == 0 && boncrdmod == 1 ? 1 : 0;
  ui::copy_line(A, m->text[m->par + k]);
}

}  // namespace

std::int16_t BonSend(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::act(
      cntr, [&] { text(A, m); },
      [&] {
        ui::keys(
            station::ttst(),
            [] {
              send_record();
              return true;
            },
            [&](int) {
              if (m->par == 0) {
                boncrdmod = boncrdmod == 1 ? 0 : 1;
                text(A, m);
                ui::line_current(A);
              }
              return true;
            });
      });
}

}  // namespace garno
