#include "station/ttst.h"

#include "console/keys.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "serial/control.h"
#include "serial/link.h"
#include "serial/lsv2.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "station/family.h"
#include "station/state.h"

namespace station {

namespace {

std::uint16_t clock16() { return static_cast<std::uint16_t>(platform::seconds()); }

}  // namespace

std::int16_t ttst() {
  const std::uint16_t start = clock16();
  platform::events::waiting("Taste oder Zeichen", serial::comact);
  for (;;) {
    if (console::fkbhit()) return console::getfkey();

    if (serial::testuart() != 0) {
      if (serial::protokoll == serial::kProtokollLsv2) {
        if (serial::rx_lsv2(rbuff, kRbuffSize) == 0) return console::kEvLsv2;
      } else if (const Family* f = protokoll_family(serial::protokoll)) {
        return f->char_event;  // the decoder reads the characters itself
      } else {
        // Family not known yet: show what comes, and take an ENQ as LSV2.
        // That first ENQ is consumed without an answer.
        serial::rx = 0;
        serial::tx = 0;
        if (serial::readuart() == serial::kEnq) serial::protokoll = serial::kProtokollLsv2;
      }
    }

    if (repwert != 0 && reptime != 0) {
      const auto waited = static_cast<std::int16_t>(clock16() - start);
      if (waited > reptime) return repwert;
    }
  }
}

}  // namespace station
