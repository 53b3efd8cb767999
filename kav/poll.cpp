#include "kav/internal.h"
#include "serial/link.h"
#include "serial/monitor.h"

namespace kav {

void poll() {
  serial::tx = 0;
  serial::rx = 1;
  serial::protokoll = 3;
  serial::writeuart('E', 0);
}

}  // namespace kav
