/*
 * Refills the byte queue from a descriptor, with at most one successful read per call.
 */
#include "lines/line_queue.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lines {

LineQueue::Read LineQueue::fill(int fd) {
  if (pos_ != len_) return Read::Data;
  pos_ = len_ = 0;
  return read_more(fd);
}

LineQueue::Read LineQueue::top_up(int fd) {
  // Past this test more than half the array is free, so the read never asks for zero bytes, whose
  // result 0 would pass for Closed.
  if (size() >= bytes_.size() / 2) return Read::Data;
  std::memmove(bytes_.data(), bytes_.data() + pos_, size());
  len_ = size();
  pos_ = 0;
  return read_more(fd);
}

LineQueue::Read LineQueue::read_more(int fd) {
  ssize_t n;
  do {
    n = ::read(fd, bytes_.data() + len_, bytes_.size() - len_);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    len_ += static_cast<std::size_t>(n);
    return Read::Data;
  }
  if (n == 0 || errno != EAGAIN) return Read::Closed;
  return Read::Nothing;
}

}  // namespace lines
