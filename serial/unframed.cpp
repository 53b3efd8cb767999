/*
 * Sets tx, rx and protokoll and passes bare characters to writeuart; send_record leaves the flags
 * alone, so own_record comes before it.
 */
#include "serial/unframed.h"

#include "platform/events.h"
#include "serial/link.h"
#include "serial/monitor.h"

namespace serial {

void send_poll(std::int16_t protokoll) {
  tx = 0;
  rx = 1;
  serial::protokoll = protokoll;
  writeuart('E', 0);
  platform::events::report(platform::events::Kind::kRecordSent, comact, "E");
}

void own_record(std::int16_t protokoll) {
  tx = 1;
  rx = 0;
  serial::protokoll = protokoll;
}

void send_record(const char* text) {
  platform::events::report(platform::events::Kind::kRecordSent, comact, text);
  // The cast keeps bytes above 127 from turning negative.
  for (; *text != '\0'; ++text) writeuart(static_cast<unsigned char>(*text), 0);
}

}  // namespace serial
