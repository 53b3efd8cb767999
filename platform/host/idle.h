// The idle wait of the real host: sleeps in ppoll on the machine's wait fds
// and the signal wake-up pipe until input, a signal or the timeout.
#pragma once
#include "platform/machine.h"

namespace platform::host {

class PollIdler : public Idler {
 public:
  void idle(int timeout_ms) override;
};

}  // namespace platform::host
