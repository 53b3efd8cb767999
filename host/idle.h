// The idle wait of the real host: sleeps in ppoll on the wait set and the
// signal wake-up pipe until input, a signal or the timeout.
#pragma once
#include "platform/machine.h"

namespace host {

class PollIdler : public platform::Idler {
 public:
  // Asks the kernel for timeouts to the microsecond: wire waits are a
  // character time long.
  PollIdler();
  void idle(std::int64_t timeout_ns, platform::WaitSet& set) override;
};

}  // namespace host
