#include "platform/ports.h"

#include "platform/internal.h"

namespace platform {

namespace {

constexpr std::uint16_t kComBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::uint16_t kMasterPic = 0x20;
constexpr std::uint16_t kSlavePic = 0xA0;

struct Target {
  Uart8250* uart = nullptr;
  Pic8259* pic = nullptr;
  int offset = 0;
};

Target decode(std::uint16_t port) {
  for (int i = 0; i < 4; ++i) {
    if (port >= kComBase[i] && port < kComBase[i] + kUartPorts) {
      return {&detail::uart(i), nullptr, port - kComBase[i]};
    }
  }
  if (port == kMasterPic || port == kMasterPic + 1) {
    return {nullptr, &detail::master_pic(), port - kMasterPic};
  }
  if (port == kSlavePic || port == kSlavePic + 1) {
    return {nullptr, &detail::slave_pic(), port - kSlavePic};
  }
  return {};
}

}  // namespace

std::uint8_t inportb(std::uint16_t port) {
  const Target t = decode(port);
  if (!t.uart && !t.pic) return 0xFF;
  // Pumping first lets a polling reader see what arrived.
  detail::pump_devices();
  const std::uint8_t v = t.uart ? t.uart->read(t.offset) : t.pic->read(t.offset);
  detail::update_irq_lines();
  detail::pump_devices();
  return v;
}

void outportb(std::uint16_t port, std::uint8_t value) {
  const Target t = decode(port);
  if (!t.uart && !t.pic) return;
  detail::pump_devices();
  if (t.uart) {
    t.uart->write(t.offset, value);
  } else {
    t.pic->write(t.offset, value);
  }
  detail::update_irq_lines();
  detail::pump_devices();
}

void outport(std::uint16_t port, std::uint16_t value) {
  outportb(port, static_cast<std::uint8_t>(value & 0xFF));
  outportb(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

}  // namespace platform
