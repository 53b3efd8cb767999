#include "lines/capture_line.h"

#include "platform/steady/steady.h"

namespace lines {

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
  return steady::sooner(line, file);
}

}  // namespace lines
