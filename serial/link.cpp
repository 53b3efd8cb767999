/*
 * Holds the link's shared state and resets it.
 */
#include "serial/link.h"

namespace serial {

std::int16_t comact;
std::int16_t baud;
std::int16_t protokoll;
std::int16_t rx;
std::int16_t tx;
std::int16_t chkflg;
std::int16_t start_baud = 9600;

void reset_link() {
  comact = 0;
  // Copied, so a later change to start_baud needs another reset.
  baud = start_baud;
  protokoll = kProtokollUnknown;
  rx = 0;
  tx = 0;
  chkflg = 0;
}

}  // namespace serial
