// One 8250 UART without FIFO. The line behind it is a LineBackend; with none
// attached it behaves as a UART with no cable.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace platform {

// Register offsets from the base port.
inline constexpr int kUartData = 0;  // RBR read, THR write, DLL with DLAB
inline constexpr int kUartIer = 1;   // DLM with DLAB
inline constexpr int kUartIir = 2;   // read
inline constexpr int kUartFcr = 2;   // write (no FIFO: ignored)
inline constexpr int kUartLcr = 3;
inline constexpr int kUartMcr = 4;
inline constexpr int kUartLsr = 5;
inline constexpr int kUartMsr = 6;
inline constexpr int kUartScratch = 7;
inline constexpr int kUartPorts = 8;

// Interrupt enable register.
inline constexpr std::uint8_t kIerReceivedData = 0x01;
inline constexpr std::uint8_t kIerTransmitEmpty = 0x02;
inline constexpr std::uint8_t kIerLineStatus = 0x04;
inline constexpr std::uint8_t kIerModemStatus = 0x08;
inline constexpr std::uint8_t kIerBits = 0x0F;

// Interrupt identification register.
inline constexpr std::uint8_t kIirNonePending = 0x01;
inline constexpr std::uint8_t kIirReceivedData = 0x04;

// Line control register.
inline constexpr std::uint8_t kLcrWordLength = 0x03;  // data bits - 5
inline constexpr std::uint8_t kLcrTwoStopBits = 0x04;
inline constexpr std::uint8_t kLcrParityEnable = 0x08;
inline constexpr std::uint8_t kLcrEvenParity = 0x10;
inline constexpr std::uint8_t kLcrStickParity = 0x20;
inline constexpr std::uint8_t kLcrBreak = 0x40;
inline constexpr std::uint8_t kLcrDlab = 0x80;

// Modem control register.
inline constexpr std::uint8_t kMcrDtr = 0x01;
inline constexpr std::uint8_t kMcrRts = 0x02;
inline constexpr std::uint8_t kMcrOut1 = 0x04;
inline constexpr std::uint8_t kMcrOut2 = 0x08;  // gates the interrupt output onto the bus
inline constexpr std::uint8_t kMcrLoop = 0x10;
inline constexpr std::uint8_t kMcrBits = 0x1F;

// Line status register.
inline constexpr std::uint8_t kLsrDataReady = 0x01;
inline constexpr std::uint8_t kLsrOverrun = 0x02;
inline constexpr std::uint8_t kLsrParityError = 0x04;
inline constexpr std::uint8_t kLsrFramingError = 0x08;
inline constexpr std::uint8_t kLsrBreak = 0x10;
inline constexpr std::uint8_t kLsrThrEmpty = 0x20;
inline constexpr std::uint8_t kLsrTxEmpty = 0x40;
inline constexpr std::uint8_t kLsrErrors =
    kLsrOverrun | kLsrParityError | kLsrFramingError | kLsrBreak;

// Modem status register.
inline constexpr std::uint8_t kMsrDeltaCts = 0x01;
inline constexpr std::uint8_t kMsrDeltaDsr = 0x02;
inline constexpr std::uint8_t kMsrTrailingRi = 0x04;
inline constexpr std::uint8_t kMsrDeltaDcd = 0x08;
inline constexpr std::uint8_t kMsrCts = 0x10;
inline constexpr std::uint8_t kMsrDsr = 0x20;
inline constexpr std::uint8_t kMsrRi = 0x40;
inline constexpr std::uint8_t kMsrDcd = 0x80;

class Uart8250 {
 public:
  Uart8250() { reset(); }

  // Power-on registers. The attached line stays and sees its outputs drop.
  void reset();
  // The line is not owned. Its modem lines are taken as low until told.
  void attach(LineBackend* line);
  LineBackend* line() const { return line_; }

  std::uint8_t read(int offset);
  void write(int offset, std::uint8_t value);

  // Interrupt output as seen on the bus (after the OUT2 gate).
  bool irq() const;
  // Moves one byte from the line into the receiver if it is free; true if it did.
  bool take_from_line();
  // Discards the received byte (an interrupt nobody serves).
  void drop_received() { lsr_ &= static_cast<std::uint8_t>(~kLsrDataReady); }

  // Counts what the program did with the UART: bytes sent, bytes read.
  std::uint64_t activity() const { return activity_; }

  LineFormat format() const;

 private:
  bool loopback() const { return (mcr_ & kMcrLoop) != 0; }
  std::uint8_t modem_status_lines() const;
  void transmit(std::uint8_t byte);
  void tell_format();
  void tell_modem();

  std::uint8_t rbr_ = 0;
  std::uint8_t ier_ = 0;
  std::uint8_t lcr_ = 0;
  std::uint8_t mcr_ = 0;
  std::uint8_t lsr_ = kLsrThrEmpty | kLsrTxEmpty;
  std::uint8_t msr_ = 0;  // status lines last read, for the delta bits
  std::uint8_t scr_ = 0;
  std::uint8_t dll_ = 12;
  std::uint8_t dlm_ = 0;

  LineBackend* line_ = nullptr;
  std::optional<LineFormat> told_format_;
  bool told_dtr_ = false;
  bool told_rts_ = false;
  std::uint64_t activity_ = 0;
};

}  // namespace platform
