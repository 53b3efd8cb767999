#include "mirax/internal.h"
#include "serial/link.h"
#include "serial/monitor.h"

namespace mirax {

void poll() {
  serial::tx = 0;
  serial::rx = 1;
  serial::protokoll = kProtokoll;
  serial::writeuart('E', 0);
}

void own_exchange() {
  serial::tx = 1;
  serial::rx = 0;
  serial::protokoll = kProtokoll;
}

void send(const char* text) {
  for (; *text != '\0'; ++text) serial::writeuart(static_cast<unsigned char>(*text), 0);
}

}  // namespace mirax
