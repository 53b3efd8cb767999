// A line whose every byte, in both directions, also goes into a capture
// file (capture/). Bytes are noted as the UART takes or gives them;
// the file is written when the machine idles.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "capture/capture.h"
#include "platform/line_wrapper.h"
#include "platform/steady/steady.h"

namespace lines {

class CaptureLine : public platform::LineWrapper {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds, monotonic

  CaptureLine(std::unique_ptr<platform::LineBackend> inner,
              std::shared_ptr<capture::Capture> capture, std::string label,
              Clock now = steady::now_ms)
      : platform::LineWrapper(std::move(inner)),
        capture_(std::move(capture)),
        label_(std::move(label)),
        now_(std::move(now)) {}

  bool receive(std::uint8_t& byte) override;
  void transmit(std::uint8_t byte) override;
  int service() override;

 private:
  std::shared_ptr<capture::Capture> capture_;
  std::string label_;
  Clock now_;
};

}  // namespace lines
