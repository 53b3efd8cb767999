// What the host has received on a line, read in bulk and handed to the UART
// one byte at a time. It holds a few KB at most, so a peer that writes
// faster than the line takes is held back by the kernel's buffer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/backends.h"

namespace lines {

class LineQueue {
 public:
  enum class Read { Data, Nothing, Closed };
  // One read of what fits, when the queue is empty (else Data at once).
  Read fill(int fd);
  // One read into the room behind the bytes still queued, when less than
  // half the queue is left (else Data at once).
  Read top_up(int fd);
  bool next(std::uint8_t& byte) {
    if (pos_ == len_) return false;
    byte = bytes_[pos_++];
    return true;
  }
  bool peek(std::uint8_t& byte) const {
    if (pos_ == len_) return false;
    byte = bytes_[pos_];
    return true;
  }
  std::size_t size() const { return len_ - pos_; }
  void clear() { pos_ = len_ = 0; }
  platform::QueueView view() { return {bytes_.data(), &pos_, &len_}; }

 private:
  Read read_more(int fd);

  std::array<std::uint8_t, 4096> bytes_{};
  std::size_t pos_ = 0, len_ = 0;
};

}  // namespace lines
