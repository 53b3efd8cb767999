/*
 * Carries the UARTs' interrupt outputs to the two controllers and their requests to the program's
 * handlers. update_lines turns the outputs into controller inputs; serve picks and acknowledges
 * one request, then call runs the hooked handler or, without one, lets drop clear the cause and
 * end the interrupt.
 */
#include "platform/interrupts.h"

#include "platform/cpu.h"
#include "platform/internal.h"

namespace platform::detail {

bool g_in_handler = false;

namespace {

constexpr int kCascadeInput = 2;
constexpr std::uint8_t kMasterVectorBase = 0x08;
constexpr std::uint8_t kSlaveVectorBase = 0x70;

}  // namespace

void InterruptDelivery::reset() {
  master_.reset(kMasterPowerOnMask);
  slave_.reset(kSlavePowerOnMask);
  g_in_handler = false;
}

// Told again after anything that may have reset a controller's inputs.
bool InterruptDelivery::update_lines(const Uarts& uarts, bool force) {
  unsigned levels = 0;
  for (std::size_t i = 0; i < uarts.size(); ++i) {
    if (uarts[i].irq()) levels |= 1u << i;
  }
  if (levels == levels_ && !force) return false;
  levels_ = levels;
  for (std::size_t i = 0; i < uarts.size(); ++i) give_level(i, levels);
  return true;
}

void InterruptDelivery::drop(Uarts& uarts, int irq, bool cascaded) {
  // COM3 and COM4 share IRQ 15, so both are looked at.
  for (std::size_t i = 0; i < uarts.size(); ++i) {
    if (kComIrq[i] == irq && uarts[i].irq()) uarts[i].drop_received();
  }
  update_lines(uarts, false);
  // No handler sends these, and without them the acknowledged requests would stay in service.
  if (cascaded) slave_.end_of_interrupt();
  master_.end_of_interrupt();
}

inline bool InterruptDelivery::call(Uarts& uarts, int irq, int vector, bool cascaded) {
  const InterruptHandler handler = getvect(vector);
  if (!handler) {
    drop(uarts, irq, cascaded);
    return true;
  }

  // The flag is cleared as the CPU enters the handler and set again as IRET
  // restores it.
  g_in_handler = true;
  g_interrupt_flag = false;
  ++deliveries_;
  // A destructor restores the state even if the handler leaves by an exception.
  struct Leave {
    ~Leave() {
      g_in_handler = false;
      g_interrupt_flag = true;
    }
  } leave;
  handler();
  return true;
}

bool InterruptDelivery::serve(Uarts& uarts) {
  if (slave_.idle()) {
    // Mostly the slave has nothing to say: a master input alone.
    const int request = master_.next_request();
    if (request < 0) return false;
    master_.acknowledge(request);
    return call(uarts, request, kMasterVectorBase + request, false);
  }
  const int slave_request = slave_.next_request();
  // A waiting slave request is shown to the master as its input 2, so the master chooses between
  // it and its own requests.
  const int master_request =
      master_.next_request(slave_request >= 0 ? std::uint8_t{1u << kCascadeInput} : 0);
  if (master_request < 0) return false;
  master_.acknowledge(master_request);
  if (master_request == kCascadeInput && slave_request >= 0) {
    slave_.acknowledge(slave_request);
    // Slave request 7 becomes IRQ 15 and vector 0x77.
    return call(uarts, 8 + slave_request, kSlaveVectorBase + slave_request, true);
  }
  return call(uarts, master_request, kMasterVectorBase + master_request, false);
}

}  // namespace platform::detail
