// The host's wall clock in whole seconds, and its steady clock for the pace
// of the lines.
#pragma once
#include "platform/machine.h"

namespace host {

class RealClock : public platform::Clock {
 public:
  long seconds() override;
  int ms_to_next_second() override;
  std::int64_t nanoseconds() override;
  std::int64_t coarse_nanoseconds() override;
};

}  // namespace host
