// A line whose every byte, in both directions, also goes into a capture
// file (capture/capture.h). Bytes are noted as the UART takes or gives them;
// the file is written when the machine idles. The port's wiring and its
// rate and format, as the UART sets them, describe it in the capture.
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

  // `wiring` says what the port leads to ("sim:garno"), or is empty.
  CaptureLine(std::unique_ptr<platform::LineBackend> inner,
              std::shared_ptr<capture::Capture> capture, std::string label,
              Clock now = steady::now_ms, std::string wiring = {});

  bool receive(std::uint8_t& byte) override;
  bool peek(std::uint8_t& byte) const override { return inner().peek(byte); }
  void transmit(std::uint8_t byte) override;
  void configure(const platform::LineFormat& format) override;
  int service() override;

 private:
  std::shared_ptr<capture::Capture> capture_;
  std::string label_;
  Clock now_;
  std::string wiring_;
};

}  // namespace lines
