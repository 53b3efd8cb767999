#include "platform/ports.h"

#include <array>

#include "platform/internal.h"

namespace platform {

namespace {

constexpr std::uint16_t kComBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::uint16_t kMasterPic = 0x20;
constexpr std::uint16_t kSlavePic = 0xA0;

// What answers at a port: a UART (0..3), a controller, or nothing.
enum class Device : std::uint8_t { kUart0, kUart1, kUart2, kUart3, kMaster, kSlave, kNone };

// The last accesses when they read a line status register: the same value
// read again, with nothing in between, is a program polling it.
struct StatusRead {
  const Uart8250* uart = nullptr;
  std::uint8_t value = 0;
  int repeats = 0;
};
StatusRead g_status;

// The device of each block of eight ports below 0x400; the controllers
// answer at the first two of theirs. The receive routine makes two port
// accesses for every byte, so this is a lookup.
constexpr std::uint16_t kDecoded = 0x400;
constexpr auto kBlocks = [] {
  std::array<Device, kDecoded / kUartPorts> blocks{};
  blocks.fill(Device::kNone);
  for (int i = 0; i < 4; ++i) blocks[kComBase[i] / kUartPorts] = static_cast<Device>(i);
  blocks[kMasterPic / kUartPorts] = Device::kMaster;
  blocks[kSlavePic / kUartPorts] = Device::kSlave;
  return blocks;
}();

inline Device decode(std::uint16_t port) {
  if (port >= kDecoded) return Device::kNone;
  const Device d = kBlocks[port / kUartPorts];
  if ((d == Device::kMaster || d == Device::kSlave) && (port & (kUartPorts - 2)) != 0) {
    return Device::kNone;
  }
  return d;
}

inline Pic8259& pic(Device d) {
  return d == Device::kMaster ? detail::master_pic() : detail::slave_pic();
}

// Any access but the two the receive routine makes for every byte.
[[gnu::noinline]] std::uint8_t read_port(std::uint16_t port, Device d) {
  if (d == Device::kNone) return 0xFF;
  // Unpaced, pumping first lets a polling reader see what a peer sent just
  // now; paced, bytes arrive only as wire time moves, and every wait pumps.
  const std::int64_t now = platform::wire_time();
  if (now == kUnpaced) detail::pump_devices();
  if (d == Device::kMaster || d == Device::kSlave) {
    g_status.uart = nullptr;
    const std::uint8_t v = pic(d).read(port & 1);
    detail::pump_devices();
    return v;
  }
  const int index = static_cast<int>(d);
  const int offset = port & (kUartPorts - 1);
  Uart8250& u = detail::uart(index);
  const std::uint8_t v = u.read(offset, now);
  // Of the reads, only the receiver buffer's frees the receiver; a change
  // of the interrupt output is given below.
  if (offset == kUartData) detail::note_uart_access();
  detail::update_irq_line(index);
  if (offset == kUartLsr) {
    const bool same = g_status.uart == &u && g_status.value == v;
    g_status = {&u, v, same ? g_status.repeats + 1 : 0};
    detail::line_status_read(u, v, g_status.repeats);
  } else {
    g_status.uart = nullptr;
  }
  detail::pump_devices();
  return v;
}

[[gnu::noinline]] void write_port(std::uint16_t port, std::uint8_t value, Device d) {
  if (d == Device::kNone) return;
  g_status.uart = nullptr;
  if (platform::wire_time() == kUnpaced) detail::pump_devices();
  if (d == Device::kMaster || d == Device::kSlave) {
    const int offset = port & 1;
    pic(d).write(offset, value);
    // An init sequence clears a controller's inputs.
    if (offset == 0 && (value & kPicIcw1)) detail::update_irq_lines(true);
  } else {
    const int index = static_cast<int>(d);
    const int offset = port & (kUartPorts - 1);
    if (offset == kUartData) detail::note_transmit();  // a divisor write just flushes nothing
    detail::uart(index).write(offset, value, platform::wire_time());
    // Of the writes, only the modem control register's (loopback on or
    // off) changes whether the receiver takes from the line.
    if (offset == kUartMcr) detail::note_uart_access();
    detail::update_irq_line(index);
  }
  detail::pump_devices();
}

}  // namespace

// A paced UART's receiver buffer is read here, with what the general path
// does for it in the same order; everything else takes that path.
std::uint8_t inportb(std::uint16_t port) {
  if (port < kDecoded && (port & (kUartPorts - 1)) == kUartData) {
    const Device d = kBlocks[port / kUartPorts];
    if (d <= Device::kUart3 && platform::wire_time() != kUnpaced) {
      const int index = static_cast<int>(d);
      Uart8250& u = detail::uart(index);
      if (!u.dlab()) {
        const std::uint8_t v = u.read_receiver();
        // Whether the output fell or not, the next pump looks.
        detail::interrupts().set_output(index, u.irq());
        detail::note_uart_access();
        g_status.uart = nullptr;
        detail::pump_devices();
        return v;
      }
    }
  }
  return read_port(port, decode(port));
}

// The same for an end of interrupt at a controller.
void outportb(std::uint16_t port, std::uint8_t value) {
  if (value == kPicEoi && (port == kMasterPic || port == kSlavePic) &&
      platform::wire_time() != kUnpaced) {
    g_status.uart = nullptr;
    (port == kMasterPic ? detail::master_pic() : detail::slave_pic()).end_of_interrupt();
    detail::pump_devices();
    return;
  }
  write_port(port, value, decode(port));
}

void outport(std::uint16_t port, std::uint16_t value) {
  outportb(port, static_cast<std::uint8_t>(value & 0xFF));
  outportb(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

}  // namespace platform
