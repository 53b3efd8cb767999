// One 8259 interrupt controller in the PC's fixed setup: vector base and
// cascade wiring are those the BIOS programs; a program that re-initialises
// the chip only has its mask and in-service state cleared.
#pragma once
#include <bit>
#include <cstdint>

namespace platform {

// Command port (+0) values.
inline constexpr std::uint8_t kPicIcw1 = 0x10;  // start of an init sequence
inline constexpr std::uint8_t kPicIcw1NeedIcw4 = 0x01;
inline constexpr std::uint8_t kPicIcw1Single = 0x02;  // no ICW3
inline constexpr std::uint8_t kPicOcw3 = 0x08;        // with bit 4 clear
inline constexpr std::uint8_t kPicOcw3ReadRegister = 0x02;
inline constexpr std::uint8_t kPicOcw3ReadIsr = 0x01;
inline constexpr std::uint8_t kPicOcw2Command = 0xE0;  // OCW2 bits 7-5
inline constexpr std::uint8_t kPicEoi = 0x20;          // non-specific end of interrupt
inline constexpr std::uint8_t kPicSpecificEoi = 0x60;  // level in bits 0-2
inline constexpr std::uint8_t kPicLevel = 0x07;

class Pic8259 {
 public:
  explicit Pic8259(std::uint8_t power_on_mask = 0xFF) { reset(power_on_mask); }
  void reset(std::uint8_t mask);

  // offset 0: command / IRR or ISR; offset 1: mask register (or ICW2..4).
  std::uint8_t read(int offset) const;
  // The end of interrupt every receive routine writes is taken inline.
  void write(int offset, std::uint8_t value) {
    if (offset == 0 && value == kPicEoi) {
      end_of_interrupt();
    } else {
      write_other(offset, value);
    }
  }

  // Input `irq` (0..7) at `level`. A rising edge latches a request; a line
  // that falls before it is served withdraws it. Inline, as the rest of the
  // path every received byte takes: each byte raises and lowers its line.
  void set_line(int irq, bool level) {
    const std::uint8_t b = bit(irq);
    if (level) {
      irr_ |= static_cast<std::uint8_t>(b & ~lines_);
      lines_ |= b;
    } else {
      irr_ &= static_cast<std::uint8_t>(~b);
      lines_ &= static_cast<std::uint8_t>(~b);
    }
  }

  // The input to serve next, or -1: the highest-priority unmasked request
  // not blocked by an in-service input of equal or higher priority.
  // `live` adds requests that are not latched here (the slave's output).
  int next_request(std::uint8_t live = 0) const {
    const auto requests = static_cast<unsigned>((irr_ | live) & ~imr_);
    // The highest priority is the lowest input: an input in service at or
    // above the first request blocks it.
    const unsigned either = requests | isr_;
    if (either == 0) return -1;
    const int first = std::countr_zero(either);
    return (isr_ & bit(first)) ? -1 : first;
  }
  // No unmasked request and nothing in service: next_request() is -1.
  bool idle() const { return ((irr_ & ~imr_) | isr_) == 0; }
  // Request to in-service.
  void acknowledge(int irq) {
    irr_ &= static_cast<std::uint8_t>(~bit(irq));
    isr_ |= bit(irq);
  }
  // Clears the highest-priority in-service bit.
  void end_of_interrupt() { isr_ &= static_cast<std::uint8_t>(isr_ - 1); }

  std::uint8_t imr() const { return imr_; }
  std::uint8_t irr() const { return irr_; }
  std::uint8_t isr() const { return isr_; }

 private:
  void write_other(int offset, std::uint8_t value);
  static constexpr std::uint8_t bit(int n) { return static_cast<std::uint8_t>(1u << n); }

  std::uint8_t imr_ = 0xFF;
  std::uint8_t irr_ = 0;
  std::uint8_t isr_ = 0;
  std::uint8_t lines_ = 0;
  bool read_isr_ = false;
  int init_words_left_ = 0;  // ICWs still expected on the data port
};

}  // namespace platform
