/*
 * Passes a line's traffic on to the wrapped backend and notes it in the capture under the line's
 * label. Received bytes are noted once the inner line has delivered them, sent bytes before it
 * takes them, and a new format is described before it is applied. service() runs the inner line
 * first, then the capture's idle work, and combines the two waits into one.
 */
#include "lines/capture_line.h"

#include "platform/steady/steady.h"

namespace lines {

namespace {

// "9600 baud 8N2", after the wiring where there is one.
std::string describe(const std::string& wiring, const platform::LineFormat& f) {
  std::string text = wiring.empty() ? "" : wiring + ", ";
  text += std::to_string(f.rate()) + " baud " + std::to_string(f.data_bits) + f.parity +
          std::to_string(f.stop_bits);
  return text;
}

}  // namespace

CaptureLine::CaptureLine(std::unique_ptr<platform::LineBackend> inner,
                         std::shared_ptr<capture::Capture> capture, std::string label, Clock now,
                         std::string wiring)
    : platform::LineWrapper(std::move(inner)),
      capture_(std::move(capture)),
      label_(std::move(label)),
      now_(std::move(now)),
      wiring_(std::move(wiring)) {
  // Bytes can pass before the station sets the port up.
  capture_->describe(label_,
                     (wiring_.empty() ? "" : wiring_ + ", ") + "rate and format not set yet");
}

bool CaptureLine::receive(std::uint8_t& byte) {
  // Only a byte that really came is noted. peek() records nothing, or a byte looked at and then
  // taken would appear twice.
  if (!platform::LineWrapper::receive(byte)) return false;
  capture_->record(label_, capture::Direction::Received, byte, now_());
  return true;
}

void CaptureLine::transmit(std::uint8_t byte) {
  capture_->record(label_, capture::Direction::Sent, byte, now_());
  platform::LineWrapper::transmit(byte);
}

void CaptureLine::configure(const platform::LineFormat& format) {
  capture_->describe(label_, describe(wiring_, format));
  platform::LineWrapper::configure(format);
}

int CaptureLine::service() {
  const int line = platform::LineWrapper::service();
  const int file = capture_->idle(now_());
  return steady::sooner(line, file);
}

}  // namespace lines
