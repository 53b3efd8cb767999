/*
 * Handles the register accesses left over by the inline paths: a data port write is an init word
 * while a sequence runs and the mask otherwise, and a command port write is sorted by its bits,
 * ICW1 first.
 */
#include "platform/pic8259.h"

namespace platform {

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

void Pic8259::write_other(int offset, std::uint8_t value) {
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
    // 0x11 expects 1 + 1 + 1 = 3 more words, 0x13 only 2; until they are counted off, data port
    // writes leave the mask alone.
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

}  // namespace platform
