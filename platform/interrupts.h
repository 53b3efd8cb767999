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
// The CPU's interrupt flag (cpu.cpp), tested inline at every delivery.
extern bool g_interrupt_flag;

// Interrupt input of each COM port's UART; COM3 and COM4 share IRQ 15.
inline constexpr int kComIrq[4] = {4, 3, 15, 15};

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
  // Every received byte raises its UART's output and the read of it lowers
  // it again, so this one is inline.
  bool update_line(const Uarts& uarts, int index) {
    return set_output(index, uarts[static_cast<std::size_t>(index)].irq());
  }
  // The same for a caller that has the UART's output (irq()) at hand.
  bool set_output(int index, bool level) {
    const auto i = static_cast<std::size_t>(index);
    const unsigned bit = 1u << i;
    if (level == ((levels_ & bit) != 0)) return false;
    levels_ ^= bit;
    if (kComIrq[i] < 8) {
      master_.set_line(kComIrq[i], level);  // give_level() with the level known
    } else {
      give_level(i, levels_);
    }
    return true;
  }

  // Serves one interrupt if the flag and the controllers allow it. A vector
  // nobody hooked is acknowledged and its bytes dropped, so the line cannot
  // stall; the UART lines are given again then. (A handler reaches the UARTs
  // only through their ports, which give their lines themselves.)
  bool deliver_one(Uarts& uarts) {
    if (!g_interrupt_flag || g_in_handler || !requests_latched()) return false;
    return serve(uarts);
  }

 private:
  // Gives the controller input of COM port i (0..3) the level `levels` has for it.
  void give_level(std::size_t i, unsigned levels) {
    if (kComIrq[i] < 8) {
      master_.set_line(kComIrq[i], ((levels >> i) & 1u) != 0);
    } else {
      // COM3 and COM4 share the input.
      slave_.set_line(kComIrq[i] - 8, (levels & 0b1100u) != 0);
    }
  }
  bool serve(Uarts& uarts);
  // Runs the handler of the request just acknowledged, or drops its bytes.
  bool call(Uarts& uarts, int irq, int vector, bool cascaded);
  // Rare, and out of line so that call() stays small enough to inline.
  [[gnu::noinline]] void drop(Uarts& uarts, int irq, bool cascaded);

  Pic8259 master_{kMasterPowerOnMask};
  Pic8259 slave_{kSlavePowerOnMask};
  unsigned levels_ = 0;  // UART outputs as last given to the controllers
  std::uint64_t deliveries_ = 0;

  static constexpr std::uint8_t kMasterPowerOnMask = 0xB8;  // timer, keyboard, cascade open
  static constexpr std::uint8_t kSlavePowerOnMask = 0x9F;
};

}  // namespace platform::detail
