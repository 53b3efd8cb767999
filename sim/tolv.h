// TOLV terminals on the block protocol. Their texts are hexadecimal digit
// pairs, one byte each, numbers low byte first; a terminal's own messages
// begin with the byte 0x55.
//
// The TOLV 500 terminal sends, every so many seconds, a table request or a
// booking, and checks the station's answer (the acknowledgement of a
// booking; the waiter, status and sum of a table answer) against what the
// station's table memory must hold. The TOLV 600 terminal takes the
// station's credits and clear-totals commands; the block acknowledgement is
// its only answer.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "describe/tolv.h"
#include "sim/blocks.h"
#include "sim/station_tables.h"

namespace sim {

using describe::tolv_meaning;

class Tolv500 : public BlockDevice {
 public:
  // The terminal's two identification bytes.
  static constexpr unsigned kId1 = 0x12, kId2 = 0x3C;

  Tolv500(Log& log, Timing timing, int seconds, Millis start);

 protected:
  std::string describe(const std::string& text) const override { return tolv_meaning(text); }
  void on_message(const std::string& text, Millis now) override;
  void on_delivered(const std::string& text, bool ok, Millis now) override;
  void on_tick(Millis now) override;
  Millis schedule() const override;

 private:
  Timing timing_;
  Millis period_;
  Millis next_turn_;
  std::size_t step_ = 0;
  std::string pending_;  // queued, not yet delivered
  std::optional<std::string> expected_;
  Millis answer_due_ = kNever;
  StationTables station_;
};

class Tolv600 : public BlockDevice {
 public:
  using BlockDevice::BlockDevice;

 protected:
  std::string describe(const std::string& text) const override { return tolv_meaning(text); }
  void on_message(const std::string&, Millis) override {}
};

}  // namespace sim
