// One 8250 UART without FIFO. The line behind it is a LineBackend; with none
// attached it behaves as a UART with no cable.
//
// Paced, the UART keeps wire time: `now` is the machine's wire time in
// nanoseconds. The receiver takes at most one character per character time
// of the current divisor and format (one that comes after a quiet line at
// once), and the transmitter is busy one character time per byte: the
// holding register empties when the shift register takes the byte, the
// shift register when the byte is out. With kUnpaced neither waits.
//
// The modem status register shows the status lines the line last told and
// latches a delta bit for each change until it is read. No modem status
// interrupt is raised: the program never enables one.
#pragma once
#include <cstdint>
#include <limits>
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

  std::uint8_t read(int offset, std::int64_t now = kUnpaced) {
    return offset == kUartData && !dlab() ? read_receiver() : read_other(offset, now);
  }
  // The data port reads the divisor latch, not the receiver buffer.
  bool dlab() const { return (lcr_ & kLcrDlab) != 0; }
  // The receiver buffer (the data port without DLAB): read once for every
  // byte, so inline. Its output falls with data ready.
  std::uint8_t read_receiver() {
    if (lsr_ & kLsrDataReady) ++activity_;
    lsr_ &= static_cast<std::uint8_t>(~kLsrDataReady);
    return rbr_;
  }
  void write(int offset, std::uint8_t value, std::int64_t now = kUnpaced);

  // Interrupt output as seen on the bus (after the OUT2 gate).
  bool irq() const {
    return (ier_ & kIerReceivedData) && (lsr_ & kLsrDataReady) && (mcr_ & kMcrOut2);
  }
  // Moves one byte from the line into the receiver if it is free and the
  // byte is due; true if it did.
  bool take_from_line(std::int64_t now = kUnpaced) { return can_take(now) && take_byte(now); }
  // take_from_line() where the caller found can_take(now) already.
  bool take_byte(std::int64_t now) {
    std::uint8_t byte = 0;
    if (view_.bytes) {
      if (*view_.pos == *view_.end) return false;
      byte = view_.bytes[(*view_.pos)++];
    } else if (!line_->receive(byte)) {
      return false;
    }
    rbr_ = byte;
    lsr_ |= kLsrDataReady;
    if (now != kUnpaced) {
      // Back to back the characters keep the line's cadence, even when the
      // machine looks a little late; after a pause one arrives when it comes.
      const std::int64_t ct = char_time_;
      const std::int64_t arrived = rx_due_ > now - ct ? rx_due_ : now;
      rx_due_ = arrived + ct;
    }
    return true;
  }
  // The receiver is free and its next byte due, if the line has one.
  bool can_take(std::int64_t now) const {
    return receiver_free() && (now == kUnpaced || now >= rx_due_);
  }
  // The line's next byte, left queued (LineBackend::peek()).
  bool peek_line(std::uint8_t& byte) const {
    if (!view_.bytes) return line_->peek(byte);
    if (*view_.pos == *view_.end) return false;
    byte = view_.bytes[*view_.pos];
    return true;
  }
  // The line has bytes queued.
  bool line_has_bytes() const {
    return view_.bytes ? *view_.pos != *view_.end : line_->queued() > 0;
  }
  // Discards the received byte (an interrupt nobody serves).
  void drop_received() { lsr_ &= static_cast<std::uint8_t>(~kLsrDataReady); }

  // The receiver can take a byte from the line: a line, not in loopback,
  // the last byte read.
  bool receiver_free() const { return line_ && !loopback() && !(lsr_ & kLsrDataReady); }
  // Wire time from which the receiver takes the next character.
  std::int64_t receive_due() const { return rx_due_; }
  // Wire time at which the transmitter next changes: its holding register
  // empties, else its shift register.
  std::int64_t transmitter_next(std::int64_t now) const {
    return now < tx_start_ ? tx_start_ : tx_end_;
  }
  // A new clock: nothing is on its way in or out.
  void forget_wire_time() { rx_due_ = tx_start_ = tx_end_ = kLongAgo; }

  // Takes the status lines the line last told (no system call), latching
  // the delta bits of those that changed and telling listeners of the
  // change; the register reads them at once. The machine calls it after
  // every wait.
  void sense_modem();

  // Counts what the program did with the UART: bytes sent, bytes read.
  std::uint64_t activity() const { return activity_; }

  LineFormat format() const;
  // One character of the current format on the wire.
  std::int64_t char_time_ns() const { return char_time_; }

 private:
  bool loopback() const { return (mcr_ & kMcrLoop) != 0; }
  std::uint8_t loopback_lines() const;
  // The status lines the register shows from now on; changes latch deltas.
  void set_status_lines(std::uint8_t lines);
  std::uint8_t read_other(int offset, std::int64_t now);
  void transmit(std::uint8_t byte, std::int64_t now);
  void tell_format();
  void tell_modem();
  void format_changed() { char_time_ = format().char_time_ns(); }

  std::uint8_t rbr_ = 0;
  std::uint8_t ier_ = 0;
  std::uint8_t lcr_ = 0;
  std::uint8_t mcr_ = 0;
  std::uint8_t lsr_ = 0;         // data ready and errors; the transmitter bits come from wire time
  std::uint8_t msr_lines_ = 0;   // the status line bits the register shows
  std::uint8_t msr_deltas_ = 0;  // changes since the register was last read
  std::uint8_t scr_ = 0;
  std::uint8_t dll_ = 12;
  std::uint8_t dlm_ = 0;

  LineBackend* line_ = nullptr;
  QueueView view_;  // the line's, taken when it is attached
  std::optional<LineFormat> told_format_;
  bool told_dtr_ = false;
  bool told_rts_ = false;
  static constexpr int kNotSensed = -2;
  int sensed_ = kNotSensed;  // the line's modem_status() as last taken
  std::uint64_t activity_ = 0;
  std::int64_t char_time_ = 0;

  static constexpr std::int64_t kLongAgo = std::numeric_limits<std::int64_t>::min();
  std::int64_t rx_due_ = kLongAgo;
  std::int64_t tx_start_ = kLongAgo;  // the last byte went into the shift register
  std::int64_t tx_end_ = kLongAgo;    // and is out on the line
};

}  // namespace platform
