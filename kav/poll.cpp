/*
 * Sends the one-letter poll after setting the monitor flags and the protocol that the write goes
 * out under.
 */
#include "kav/internal.h"
#include "platform/events.h"
#include "serial/link.h"
#include "serial/monitor.h"

namespace kav {

void poll() {
  serial::tx = 0;
  serial::rx = 1;
  serial::protokoll = kProtokoll;
  serial::writeuart('E', 0);
  platform::events::report(platform::events::Kind::kRecordSent, serial::comact, "E");
}

}  // namespace kav
