// Interrupt delivery: the two controllers, the UARTs' interrupt outputs
// wired to them, and serving a request through the vector table.
#pragma once
#include <array>
#include <cstdint>

#include "platform/pic8259.h"
#include "platform/uart8250.h"

namespace platform::detail {

using Uarts = std::array<Uart8250, 4>;  // COM1..COM4

// A handler runs (they never nest): nothing is pumped meanwhile. Outside the
// class, so that the many calls that pump can test it inline.
extern bool g_in_handler;

// The UARTs with a line attached, which alone can receive: the loops run
// at every character, and most stations have one line.
struct Wired {
  std::array<std::uint8_t, 4> index{};
  std::size_t count = 0;
  const std::uint8_t* begin() const { return index.data(); }
  const std::uint8_t* end() const { return index.data() + count; }
};

class InterruptDelivery {
 public:
  // Power-on masks (serial lines masked, cascade open), no handler running.
  // The UARTs' lines are given again by the caller.
  void reset();

  Pic8259& master() { return master_; }
  Pic8259& slave() { return slave_; }
  bool in_handler() const { return g_in_handler; }
  bool requests_latched() const { return master_.irr() != 0 || slave_.irr() != 0; }
  std::uint64_t deliveries() const { return deliveries_; }

  // Give the UARTs' interrupt outputs to the controllers where they changed
  // (all of them when forced). True when a controller input was set.
  bool update_lines(const Uarts& uarts, bool force);
  bool update_line(const Uarts& uarts, int index);

  // Serves one interrupt if the flag and the controllers allow it. A vector
  // nobody hooked is acknowledged and its bytes dropped, so the line cannot
  // stall; the UART lines are given again then. (A handler reaches the UARTs
  // only through their ports, which give their lines themselves.)
  bool deliver_one(Uarts& uarts);

 private:
  void give_level(std::size_t index, unsigned levels);

  Pic8259 master_{kMasterPowerOnMask};
  Pic8259 slave_{kSlavePowerOnMask};
  unsigned levels_ = 0;  // UART outputs as last given to the controllers
  std::uint64_t deliveries_ = 0;

  static constexpr std::uint8_t kMasterPowerOnMask = 0xB8;  // timer, keyboard, cascade open
  static constexpr std::uint8_t kSlavePowerOnMask = 0x9F;
};

}  // namespace platform::detail
