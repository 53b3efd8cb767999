/*
 * Defines the shared link state; baud is 0 until reset_link or another writer sets it.
 */
#include "serial/link.h"

namespace serial {

std::int16_t comact;
std::int16_t baud;
std::int16_t protokoll;
std::int16_t rx;
std::int16_t tx;
std::int16_t chkflg;

void reset_link() {
  comact = 0;
  baud = 9600;
  protokoll = kProtokollUnknown;
  rx = 0;
  tx = 0;
  chkflg = 0;
}

}  // namespace serial
