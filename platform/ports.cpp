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
  int index = 0;  // of the UART
};

// The last accesses when they read a line status register: the same value
// read again, with nothing in between, is a program polling it.
struct StatusRead {
  const Uart8250* uart = nullptr;
  std::uint8_t value = 0;
  int repeats = 0;
};
StatusRead g_status;

// The four bases differ only in bits 8 and 4: COM1 has both, COM4 neither.
constexpr std::uint16_t kComBits = 0x110;
static_assert((kComBase[0] & ~kComBits) == kComBase[3] &&
              (kComBase[1] & ~kComBits) == kComBase[3] && (kComBase[2] & ~kComBits) == kComBase[3]);

Target decode(std::uint16_t port) {
  const int offset = port & (kUartPorts - 1);
  if ((port & ~(kComBits | (kUartPorts - 1))) == kComBase[3]) {
    const int index = ((~port >> 8) & 1) | (((~port >> 4) & 1) << 1);
    return {&detail::uart(index), nullptr, offset, index};
  }
  if ((port & ~1) == kMasterPic) return {nullptr, &detail::master_pic(), port - kMasterPic, 0};
  if ((port & ~1) == kSlavePic) return {nullptr, &detail::slave_pic(), port - kSlavePic, 0};
  return {};
}

}  // namespace

std::uint8_t inportb(std::uint16_t port) {
  const Target t = decode(port);
  if (!t.uart && !t.pic) return 0xFF;
  // Unpaced, pumping first lets a polling reader see what a peer sent just
  // now; paced, bytes arrive only as wire time moves, and every wait pumps.
  if (platform::wire_time() == kUnpaced) detail::pump_devices();
  std::uint8_t v = 0;
  if (t.uart) {
    v = t.uart->read(t.offset, platform::wire_time());
    detail::note_uart_access();
    detail::update_irq_line(t.index);
  } else {
    v = t.pic->read(t.offset);
  }
  if (t.uart && t.offset == kUartLsr) {
    const bool same = g_status.uart == t.uart && g_status.value == v;
    g_status = {t.uart, v, same ? g_status.repeats + 1 : 0};
    detail::line_status_read(*t.uart, v, g_status.repeats);
  } else {
    g_status = {};
  }
  detail::pump_devices();
  return v;
}

void outportb(std::uint16_t port, std::uint8_t value) {
  const Target t = decode(port);
  if (!t.uart && !t.pic) return;
  g_status = {};
  if (platform::wire_time() == kUnpaced) detail::pump_devices();
  if (t.uart) {
    if (t.offset == kUartData) detail::note_transmit();  // a divisor write just flushes nothing
    t.uart->write(t.offset, value, platform::wire_time());
    detail::note_uart_access();
    detail::update_irq_line(t.index);
  } else {
    t.pic->write(t.offset, value);
    // An init sequence clears a controller's inputs.
    if (t.offset == 0 && (value & kPicIcw1)) detail::update_irq_lines(true);
  }
  detail::pump_devices();
}

void outport(std::uint16_t port, std::uint16_t value) {
  outportb(port, static_cast<std::uint8_t>(value & 0xFF));
  outportb(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

}  // namespace platform
