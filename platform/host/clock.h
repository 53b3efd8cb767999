// The host's wall clock in whole seconds.
#pragma once
#include "platform/machine.h"

namespace platform::host {

class RealClock : public Clock {
 public:
  long seconds() override;
  int ms_to_next_second() override;
};

}  // namespace platform::host
