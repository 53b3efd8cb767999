// The 8250 registers and bits the driver writes and reads, as offsets from
// a port's base, and the interrupt controllers' ports.
#pragma once
#include <cstdint>

namespace serial::reg {

inline constexpr std::uint16_t kData =
    0;                                    // received (read), to send (write); divisor low with DLAB
inline constexpr std::uint16_t kIer = 1;  // interrupt enable
inline constexpr std::uint16_t kLcr = 3;  // line control
inline constexpr std::uint16_t kMcr = 4;  // modem control
inline constexpr std::uint16_t kLsr = 5;  // line status

inline constexpr std::uint8_t kIerRxData = 0x01;      // interrupt on a received character
inline constexpr std::uint8_t kLcrDlab = 0x80;        // data and IER ports take the divisor
inline constexpr std::uint8_t kLcr8N2 = 0x07;         // 8 data bits, no parity, 2 stop bits
inline constexpr std::uint8_t kLcr8N1 = 0x03;         // 8 data bits, no parity, 1 stop bit
inline constexpr std::uint8_t kMcrDtrRtsOut2 = 0x0B;  // OUT2 gates the interrupt onto the bus
inline constexpr std::uint8_t kLsrThrEmpty = 0x20;    // a character may be written

// The two 8259 controllers: COM1 and COM2 on the first, COM3 and COM4 on
// the second.
inline constexpr std::uint16_t kMasterCommand = 0x20;
inline constexpr std::uint16_t kMasterMask = 0x21;
inline constexpr std::uint16_t kSlaveCommand = 0xA0;
inline constexpr std::uint16_t kSlaveMask = 0xA1;
inline constexpr std::uint8_t kEoi = 0x20;  // end of interrupt

}  // namespace serial::reg
