// A line that hands everything to the line inside it; a subclass adds what
// it is for (a capture, a program started on the line) in its overrides.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/machine.h"

namespace platform {

class LineWrapper : public LineBackend {
 public:
  explicit LineWrapper(std::unique_ptr<LineBackend> inner) : inner_(std::move(inner)) {}

  int wait_fd() const override { return inner_->wait_fd(); }
  void fill() override { inner_->fill(); }
  void top_up() override { inner_->top_up(); }
  std::size_t queued() const override { return inner_->queued(); }
  bool receive(std::uint8_t& byte) override { return inner_->receive(byte); }
  void transmit(std::uint8_t byte) override { inner_->transmit(byte); }
  void flush() override { inner_->flush(); }
  void configure(const LineFormat& format) override { inner_->configure(format); }
  void modem(bool dtr, bool rts) override { inner_->modem(dtr, rts); }
  int modem_status() const override { return inner_->modem_status(); }
  bool set_break(bool on) override { return inner_->set_break(on); }
  int service() override { return inner_->service(); }

  LineBackend& inner() { return *inner_; }
  const LineBackend& inner() const { return *inner_; }

 private:
  std::unique_ptr<LineBackend> inner_;
};

}  // namespace platform
