// A device that talks in text blocks: the link does the block protocol, the
// family says what each text means and what to answer.
#pragma once
#include <string>

#include "sim/device.h"
#include "sim/log.h"
#include "sim/lsv2.h"

namespace sim {

class BlockDevice : public Device, private lsv2::Link::Events {
 public:
  BlockDevice(Log& log, Timing timing) : log_(log), link_(out_, *this, log, timing) {}

  void receive(std::uint8_t byte, Millis now) override { link_.receive(byte, now); }
  void tick(Millis now) override;
  Millis deadline() const override;

 protected:
  // What a text of this family means, for the log.
  virtual std::string describe(const std::string& text) const = 0;
  // A text from the other side (already logged).
  virtual void on_message(const std::string& text, Millis now) = 0;
  // A text of ours went through or was given up (already logged).
  virtual void on_delivered(const std::string& /*text*/, bool /*ok*/, Millis /*now*/) {}
  // The family's own timers.
  virtual void on_tick(Millis /*now*/) {}
  virtual Millis schedule() const { return kNever; }

  void send_block(std::string text) { link_.queue(std::move(text)); }
  bool link_idle() const { return link_.idle(); }

  Log& log_;

 private:
  void received(const std::string& text, Millis now) override;
  void delivered(const std::string& text, bool ok, Millis now) override;

  lsv2::Link link_;
};

}  // namespace sim
