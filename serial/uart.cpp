#include "serial/uart.h"

#include <cstdio>

#include "platform/events.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "serial/control.h"
#include "serial/uart_registers.h"

namespace serial {

const std::int16_t UART[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
const std::int16_t I_Vect[4] = {0x0C, 0x0B, 0x77, 0x77};
const std::int16_t I_Mask[4] = {0xEF, 0xF7, 0x7F, 0x7F};

std::int16_t icntrl;
platform::InterruptHandler ivec;
std::int16_t rxbuffer[kRingEntries];
std::int16_t rxcounter[2];

namespace {

using namespace reg;

bool valid_port(int com) { return com >= 1 && com <= 4; }

// COM1 and COM2 sit on the first controller, COM3 and COM4 on the second.
std::uint16_t mask_port(int com) { return com <= 2 ? kMasterMask : kSlaveMask; }

std::uint16_t base(int com) { return static_cast<std::uint16_t>(UART[com - 1]); }

// The rate is taken as unsigned so that 38400 and 57600 work; a divisor
// that does not fit the latch is held at the slowest rate the latch allows.
std::uint16_t divisor_for(std::int16_t rate) {
  const std::uint32_t r = static_cast<std::uint16_t>(rate);
  const std::uint32_t d = 115200u / r;
  return static_cast<std::uint16_t>(d > 0xFFFFu ? 0xFFFFu : d);
}

}  // namespace

void rxsio() {
  platform::disable();
  if (valid_port(comact)) {
    const std::int16_t c = platform::inportb(base(comact));
    if (c == kEnq) ++rx;
    std::int16_t w = rxcounter[0];
    if (w < 0 || w > kRingLast) w = 0;  // only ever set from outside by a flush
    rxbuffer[w] = c;
    ++w;
    if (w > kRingLast) w = 0;
    rxcounter[0] = w;
    if (comact >= 3) platform::outportb(kSlaveCommand, kEoi);
  }
  platform::outportb(kMasterCommand, kEoi);
  platform::enable();
}

void install_sio(platform::InterruptHandler farfunc, std::int16_t rate, std::int16_t com) {
  if (!valid_port(com)) return;
  comact = com;
  rx = 0;
  tx = 0;
  platform::disable();
  const std::uint16_t mp = mask_port(com);
  icntrl = platform::inportb(mp);
  rxcounter[0] = rxcounter[1] = 0;
  // The routine counts the bids, and an exchange sets the count back when
  // it ends: a bid is never taken together with the bytes before it.
  if (farfunc == rxsio) platform::set_byte_taken_alone(kEnq);
  const int vec = I_Vect[com - 1];
  ivec = platform::getvect(vec);
  platform::setvect(vec, farfunc);
  platform::disable();
  platform::outportb(mp, static_cast<std::uint8_t>(icntrl & I_Mask[com - 1]));
  const std::uint16_t b = base(com);
  // Rate 0 has no divisor: the port keeps the one it had.
  if (rate != 0) {
    platform::outportb(b + kLcr, kLcrDlab);
    platform::outport(b + kData, divisor_for(rate));
  }
  platform::outportb(b + kLcr, kLcr8N2);
  platform::outportb(b + kIer, kIerRxData);
  platform::outportb(b + kMcr, kMcrDtrRtsOut2);
  static_cast<void>(platform::inportb(b + kLsr));
  rxcounter[0] = rxcounter[1] = 0;
  platform::enable();
}

void drop_sio() {
  if (!valid_port(comact)) return;
  platform::disable();
  platform::outportb(mask_port(comact), static_cast<std::uint8_t>(icntrl));
  const std::uint16_t b = base(comact);
  platform::outportb(b + kLcr, kLcr8N1);
  platform::outportb(b + kIer, 0x00);
  platform::outportb(b + kMcr, 0x00);
  platform::setvect(I_Vect[comact - 1], ivec);
  platform::enable();
}

void chsio(std::int16_t rate, std::int16_t com) {
  drop_sio();
  install_sio(rxsio, rate, com);
  if (!valid_port(com) || !platform::events::anyone_listening()) return;
  char text[40];
  // What the divisor makes of the rate, which is what the line runs at.
  const unsigned bd = rate != 0 ? 115200u / divisor_for(rate) : 0;
  if (rate != 0) {
    std::snprintf(text, sizeof text, "%u baud 8N2", bd);
  } else {
    std::snprintf(text, sizeof text, "rate unchanged, 8N2");
  }
  // Where the menu field holds another value than the rate the divisor
  // makes (12345 gives 12800; the field cannot hold 115200), both are said.
  char menu[24] = "";
  const unsigned set = static_cast<std::uint16_t>(rate);
  if (rate != 0 && set != bd) std::snprintf(menu, sizeof menu, "menu %u", set);
  platform::events::report(platform::events::Kind::kPort, com, text, static_cast<int>(bd), menu);
}

std::int16_t testuart() {
  platform::disable();
  const std::int16_t w = rxcounter[0];
  const std::int16_t r = rxcounter[1];
  platform::enable();
  return static_cast<std::int16_t>(w - r);
}

void flush_ring() {
  rxcounter[1] = 0;
  rxcounter[0] = 0;
}

}  // namespace serial
