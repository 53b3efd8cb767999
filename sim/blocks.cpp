/*
 * Joins the block link to a family's hooks, logging each received or successfully sent text before
 * its hook runs.
 */
#include "sim/blocks.h"

#include <algorithm>

namespace sim {

void BlockDevice::tick(Millis now) {
  // The family goes first, so a block it queues is there when the link ticks.
  on_tick(now);
  link_.tick(now);
}

Millis BlockDevice::deadline() const { return std::min(link_.deadline(), schedule()); }

void BlockDevice::received(const std::string& text, Millis now) {
  log_.received(text, describe(text));
  on_message(text, now);
}

void BlockDevice::delivered(const std::string& text, bool ok, Millis now) {
  if (ok) log_.sent(text, describe(text));
  on_delivered(text, ok, now);
}

}  // namespace sim
