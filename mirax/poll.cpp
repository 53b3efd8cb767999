#include "mirax/internal.h"
#include "serial/link.h"
#include "serial/monitor.h"

namespace mirax {

void poll() {
  serial::tx = 0;
  serial::rx = 1;
  serial::protokoll = 2;
  serial::writeuart('E', 0);
}

}  // namespace mirax
