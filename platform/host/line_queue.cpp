/*
 * Refills a byte buffer from a descriptor with a single read, only once the earlier bytes are used
 * up, and tells data, nothing yet and closed apart.
 */
#include "platform/host/line_queue.h"

#include <unistd.h>

#include <cerrno>

namespace platform::host {

LineQueue::Read LineQueue::fill(int fd) {
  if (pos_ != len_) return Read::Data;
  pos_ = len_ = 0;
  ssize_t n;
  do {
    n = ::read(fd, bytes_.data(), bytes_.size());
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    len_ = static_cast<std::size_t>(n);
    return Read::Data;
  }
  if (n == 0 || errno != EAGAIN) return Read::Closed;
  return Read::Nothing;
}

}  // namespace platform::host
