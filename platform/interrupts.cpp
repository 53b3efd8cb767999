#include "platform/interrupts.h"

#include "platform/cpu.h"
#include "platform/internal.h"

namespace platform::detail {

bool g_in_handler = false;

namespace {

constexpr int kCascadeInput = 2;
constexpr std::uint8_t kMasterVectorBase = 0x08;
constexpr std::uint8_t kSlaveVectorBase = 0x70;

// Interrupt input of each COM port's UART; COM3 and COM4 share IRQ 15.
constexpr int kComIrq[4] = {4, 3, 15, 15};

}  // namespace

void InterruptDelivery::reset() {
  master_.reset(kMasterPowerOnMask);
  slave_.reset(kSlavePowerOnMask);
  g_in_handler = false;
}

// Gives the controller input of COM port i (0..3) the level `levels` has for it.
void InterruptDelivery::give_level(std::size_t i, unsigned levels) {
  const bool level = (levels >> i) & 1u;
  if (kComIrq[i] < 8) {
    master_.set_line(kComIrq[i], level);
  } else {
    // COM3 and COM4 share the input.
    slave_.set_line(kComIrq[i] - 8, (levels & 0b1100u) != 0);
  }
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

bool InterruptDelivery::update_line(const Uarts& uarts, int index) {
  const auto i = static_cast<std::size_t>(index);
  const unsigned bit = 1u << i;
  const unsigned levels = uarts[i].irq() ? (levels_ | bit) : (levels_ & ~bit);
  if (levels == levels_) return false;
  levels_ = levels;
  give_level(i, levels);
  return true;
}

bool InterruptDelivery::deliver_one(Uarts& uarts) {
  if (!interrupts_enabled() || g_in_handler) return false;
  if (!requests_latched()) return false;
  const int slave_request = slave_.next_request();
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

  struct InHandler {
    explicit InHandler(bool& flag) : flag(flag) {
      flag = true;
      set_interrupt_flag(false);
    }
    ~InHandler() {
      flag = false;
      set_interrupt_flag(true);  // as IRET restores it
    }
    bool& flag;
  } scope{g_in_handler};
  ++deliveries_;
  handler();
  return true;
}

}  // namespace platform::detail
