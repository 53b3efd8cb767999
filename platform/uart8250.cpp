/*
 * Decodes register reads and writes by offset and passes their effects to the attached line. Line
 * and modem control writes go through tell_format() and tell_modem(), which remember what was last
 * told and drop repeats. The other way, sense_modem() feeds the line's status to
 * set_status_lines(), which latches changes for the next status read. Transmitter timing is two
 * wire times, set by transmit() and compared when line status is read.
 */
#include "platform/uart8250.h"

#include <algorithm>
#include <string>

#include "platform/events.h"

namespace platform {

void Uart8250::reset() {
  rbr_ = 0;
  ier_ = 0;
  lcr_ = 0;
  mcr_ = 0;
  lsr_ = 0;
  scr_ = 0;
  dll_ = 12;
  dlm_ = 0;
  // Has to follow the divisor and lcr_ resets, since the character time is computed from them.
  format_changed();
  forget_wire_time();
  // Forgotten, so the next tell_format() reaches the line even with an unchanged format.
  told_format_.reset();
  tell_modem();
  // The cable stays: the register shows its lines, with nothing changed.
  msr_lines_ = sensed_ >= 0 ? static_cast<std::uint8_t>(sensed_) : 0;
  msr_deltas_ = 0;
}

void Uart8250::attach(LineBackend* line) {
  line_ = line;
  view_ = line ? line->queue_view() : QueueView{};
  told_format_.reset();
  // Both outputs are taken as low on a new line, so tell_modem() calls it only if one is on.
  told_dtr_ = false;
  told_rts_ = false;
  tell_modem();
  sensed_ = kNotSensed;
  // Status lines that were on drop here and latch their deltas; in loopback the register goes on
  // showing the outputs.
  if (!loopback()) set_status_lines(0);
}

namespace {

// "DSR CTS DCD RI" as far as they are on; "none", or "unknown" for a line
// that has not told them.
std::string status_words(int bits) {
  if (bits < 0) return "unknown";
  std::string words;
  const auto add = [&](std::uint8_t bit, const char* name) {
    if (!(bits & bit)) return;
    if (!words.empty()) words += ' ';
    words += name;
  };
  add(kLineDsr, "DSR");
  add(kLineCts, "CTS");
  add(kLineDcd, "DCD");
  add(kLineRi, "RI");
  return words.empty() ? "none" : words;
}

}  // namespace

void Uart8250::sense_modem() {
  const int now = line_ ? line_->modem_status() : -1;
  // The sign is tested before masking: -1 masked would read as lines that are on.
  const int lines = now < 0 ? -1 : now & kStatusLines;
  // A first look that finds the status unknown is not reported; a later change from known to
  // unknown is.
  if (lines == sensed_ || (sensed_ == kNotSensed && lines < 0)) return;
  const int before = sensed_;
  sensed_ = lines;
  if (!loopback()) set_status_lines(lines < 0 ? 0 : static_cast<std::uint8_t>(lines));
  if (!events::anyone_listening()) return;
  const std::string after_text = status_words(lines);
  const std::string before_text =
      before == kNotSensed ? std::string() : "before: " + status_words(before);
  events::report(events::Kind::kModem, line_ ? line_->port() : 0, after_text, lines, before_text);
}

void Uart8250::set_status_lines(std::uint8_t lines) {
  const std::uint8_t changed = lines ^ msr_lines_;
  if (changed & kMsrCts) msr_deltas_ |= kMsrDeltaCts;
  if (changed & kMsrDsr) msr_deltas_ |= kMsrDeltaDsr;
  // RI latches only on its falling edge: 0x40 to 0 sets the bit, 0 to 0x40 does not.
  if ((msr_lines_ & kMsrRi) && !(lines & kMsrRi)) msr_deltas_ |= kMsrTrailingRi;
  if (changed & kMsrDcd) msr_deltas_ |= kMsrDeltaDcd;
  msr_lines_ = lines;
}

// For example, lcr_ 0x1B gives 8 data bits, 1 stop bit and 'E'; with 0x20 added the parity becomes
// 'S'.
LineFormat Uart8250::format() const {
  LineFormat f;
  f.divisor = static_cast<std::uint16_t>(dlm_ << 8 | dll_);
  f.data_bits = 5 + (lcr_ & kLcrWordLength);
  f.stop_bits = (lcr_ & kLcrTwoStopBits) ? 2 : 1;
  if (!(lcr_ & kLcrParityEnable)) {
    f.parity = 'N';
  } else if (lcr_ & kLcrStickParity) {
    f.parity = (lcr_ & kLcrEvenParity) ? 'S' : 'M';
  } else {
    f.parity = (lcr_ & kLcrEvenParity) ? 'E' : 'O';
  }
  return f;
}

// In loopback the outputs are held inactive and fed back to the status lines.
std::uint8_t Uart8250::loopback_lines() const {
  std::uint8_t s = 0;
  if (mcr_ & kMcrRts) s |= kMsrCts;
  if (mcr_ & kMcrDtr) s |= kMsrDsr;
  if (mcr_ & kMcrOut1) s |= kMsrRi;
  if (mcr_ & kMcrOut2) s |= kMsrDcd;
  return s;
}

std::uint8_t Uart8250::read_other(int offset, std::int64_t now) {
  const bool dlab = (lcr_ & kLcrDlab) != 0;
  switch (offset) {
    case kUartData:
      return dll_;  // read() takes the receiver buffer
    case kUartIer:
      return dlab ? dlm_ : ier_;
    case kUartIir:
      return ((ier_ & kIerReceivedData) && (lsr_ & kLsrDataReady)) ? kIirReceivedData
                                                                   : kIirNonePending;
    case kUartLcr:
      return lcr_;
    case kUartMcr:
      return mcr_;
    case kUartLsr: {
      std::uint8_t v = lsr_;
      if (now == kUnpaced || now >= tx_start_) v |= kLsrThrEmpty;
      if (now == kUnpaced || now >= tx_end_) v |= kLsrTxEmpty;
      // Cleared after the copy, so an error is seen by one read; data ready stays until the byte
      // is taken.
      lsr_ &= static_cast<std::uint8_t>(~kLsrErrors);
      return v;
    }
    case kUartMsr: {
      // Sensed before the value is put together, so this read already shows a change and its
      // delta.
      sense_modem();
      const std::uint8_t v = msr_lines_ | msr_deltas_;
      msr_deltas_ = 0;
      return v;
    }
    case kUartScratch:
      return scr_;
    default:
      return 0xFF;
  }
}

void Uart8250::write(int offset, std::uint8_t value, std::int64_t now) {
  const bool dlab = (lcr_ & kLcrDlab) != 0;
  switch (offset) {
    case kUartData:
      if (dlab) {
        dll_ = value;
        format_changed();
      } else {
        transmit(value, now);
      }
      break;
    case kUartIer:
      if (dlab) {
        dlm_ = value;
        format_changed();
      } else {
        ier_ = value & kIerBits;
      }
      break;
    case kUartFcr:
      break;
    case kUartLcr:
      lcr_ = value;
      format_changed();
      // The divisor is written in two halves while DLAB is set, so the line hears of it once, when
      // DLAB is cleared.
      if (!(lcr_ & kLcrDlab)) tell_format();
      break;
    case kUartMcr:
      mcr_ = value & kMcrBits;
      tell_modem();
      // In loopback the outputs are the status lines; back on the line,
      // the line's own again.
      set_status_lines(loopback()     ? loopback_lines()
                       : sensed_ >= 0 ? static_cast<std::uint8_t>(sensed_)
                                      : std::uint8_t{0});
      break;
    case kUartLsr:
    case kUartMsr:
      break;  // read-only here
    case kUartScratch:
      scr_ = value;
      break;
    default:
      break;
  }
}

void Uart8250::transmit(std::uint8_t byte, std::int64_t now) {
  ++activity_;
  if (now != kUnpaced) {
    // Written while the shift register is busy, the byte waits in the
    // holding register until it is free (nothing is overwritten).
    tx_start_ = std::max(now, tx_end_);
    // With a character time of 100, bytes written at 0 and 10 start at 0 and 100, and the second
    // ends at 200.
    tx_end_ = tx_start_ + char_time_;
  }
  if (loopback()) {
    // The unread byte is lost to the new one, and the overrun bit records it.
    if (lsr_ & kLsrDataReady) lsr_ |= kLsrOverrun;
    rbr_ = byte;
    lsr_ |= kLsrDataReady;
    return;
  }
  if (line_) line_->transmit(byte);
}

void Uart8250::tell_format() {
  const LineFormat f = format();
  if (told_format_ && *told_format_ == f) return;
  told_format_ = f;
  if (line_) line_->configure(f);
}

void Uart8250::tell_modem() {
  const bool dtr = !loopback() && (mcr_ & kMcrDtr);
  const bool rts = !loopback() && (mcr_ & kMcrRts);
  if (dtr == told_dtr_ && rts == told_rts_) return;
  told_dtr_ = dtr;
  told_rts_ = rts;
  if (line_) line_->modem(dtr, rts);
}

}  // namespace platform
