#include "lines/capture_line.h"

#include <chrono>

namespace lines {

std::int64_t CaptureLine::steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool CaptureLine::receive(std::uint8_t& byte) {
  if (!platform::LineWrapper::receive(byte)) return false;
  capture_->record(label_, capture::Direction::Received, byte, now_());
  return true;
}

void CaptureLine::transmit(std::uint8_t byte) {
  capture_->record(label_, capture::Direction::Sent, byte, now_());
  platform::LineWrapper::transmit(byte);
}

int CaptureLine::service() {
  const int line = platform::LineWrapper::service();
  const int file = capture_->idle(now_());
  if (line < 0) return file;
  return file < 0 || line < file ? line : file;
}

}  // namespace lines
