/*
 * Puts MIRAX characters on the line and chooses the monitor that shows them. poll() and
 * own_exchange() set the tx and rx flags and the protocol, and send() writes under whatever they
 * left, so a record that starts an exchange needs own_exchange() first.
 */
#include "mirax/internal.h"
#include "platform/events.h"
#include "serial/link.h"
#include "serial/monitor.h"

namespace mirax {

void poll() {
  serial::tx = 0;
  serial::rx = 1;
  serial::protokoll = kProtokoll;
  serial::writeuart('E', 0);
  platform::events::report(platform::events::Kind::kRecordSent, serial::comact, "E");
}

void own_exchange() {
  serial::tx = 1;
  serial::rx = 0;
  serial::protokoll = kProtokoll;
}

void send(const char* text) {
  platform::events::report(platform::events::Kind::kRecordSent, serial::comact, text);
  for (; *text != '\0'; ++text) serial::writeuart(static_cast<unsigned char>(*text), 0);
}

}  // namespace mirax
