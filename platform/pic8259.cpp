#include "platform/pic8259.h"

#include <bit>

namespace platform {

namespace {
constexpr std::uint8_t bit(int n) { return static_cast<std::uint8_t>(1u << n); }
}  // namespace

void Pic8259::reset(std::uint8_t mask) {
  imr_ = mask;
  irr_ = 0;
  isr_ = 0;
  lines_ = 0;
  read_isr_ = false;
  init_words_left_ = 0;
}

std::uint8_t Pic8259::read(int offset) const {
  if (offset == 1) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic8259::write(int offset, std::uint8_t value) {
  if (offset == 1) {
    if (init_words_left_ > 0) {
      // ICW2 (vector base), ICW3 (cascade), ICW4 (mode): the PC wiring is fixed.
      --init_words_left_;
      return;
    }
    imr_ = value;
    return;
  }
  if (value & kPicIcw1) {
    imr_ = 0;
    isr_ = 0;
    irr_ = 0;
    read_isr_ = false;
    init_words_left_ =
        1 + ((value & kPicIcw1Single) ? 0 : 1) + ((value & kPicIcw1NeedIcw4) ? 1 : 0);
    return;
  }
  if (value & kPicOcw3) {
    if (value & kPicOcw3ReadRegister) read_isr_ = (value & kPicOcw3ReadIsr) != 0;
    return;
  }
  switch (value & kPicOcw2Command) {
    case kPicEoi:
      end_of_interrupt();
      break;
    case kPicSpecificEoi:
      isr_ &= static_cast<std::uint8_t>(~bit(value & kPicLevel));
      break;
    default:
      break;  // rotation and priority commands: fixed priority stays
  }
}

void Pic8259::set_line(int irq, bool level) {
  const std::uint8_t b = bit(irq);
  if (level && !(lines_ & b)) irr_ |= b;
  if (!level) irr_ &= static_cast<std::uint8_t>(~b);
  lines_ = level ? (lines_ | b) : (lines_ & static_cast<std::uint8_t>(~b));
}

int Pic8259::next_request(std::uint8_t live) const {
  const auto requests = static_cast<unsigned>((irr_ | live) & ~imr_);
  // The highest priority is the lowest input: an input in service at or
  // above the first request blocks it.
  const unsigned either = requests | isr_;
  if (either == 0) return -1;
  const int first = std::countr_zero(either);
  return (isr_ & bit(first)) ? -1 : first;
}

void Pic8259::acknowledge(int irq) {
  irr_ &= static_cast<std::uint8_t>(~bit(irq));
  isr_ |= bit(irq);
}

void Pic8259::end_of_interrupt() {
  isr_ &= static_cast<std::uint8_t>(isr_ - 1);  // the highest-priority bit
}

}  // namespace platform
