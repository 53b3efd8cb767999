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

bool InterruptDelivery::serve(Uarts& uarts) {
  // Mostly the slave has nothing to say.
  const int slave_request = slave_.idle() ? -1 : slave_.next_request();
  const int master_request =
      master_.next_request(slave_request >= 0 ? std::uint8_t{1u << kCascadeInput} : 0);
  if (master_request < 0) return false;

  int irq = master_request;
  int vector = kMasterVectorBase + master_request;
  master_.acknowledge(master_request);
  const bool cascaded = master_request == kCascadeInput && slave_request >= 0;
  if (cascaded) {
    slave_.acknowledge(slave_request);
    irq = 8 + slave_request;
    vector = kSlaveVectorBase + slave_request;
  }

  const InterruptHandler handler = getvect(vector);
  if (!handler) {
    for (std::size_t i = 0; i < uarts.size(); ++i) {
      if (kComIrq[i] == irq && uarts[i].irq()) uarts[i].drop_received();
    }
    update_lines(uarts, false);
    if (cascaded) slave_.end_of_interrupt();
    master_.end_of_interrupt();
    return true;
  }

  // The flag is cleared as the CPU enters the handler and set again as IRET
  // restores it.
  g_in_handler = true;
  g_interrupt_flag = false;
  ++deliveries_;
  struct Leave {
    ~Leave() {
      g_in_handler = false;
      g_interrupt_flag = true;
    }
  } leave;
  handler();
  return true;
}

}  // namespace platform::detail
