// A MIRAX device: records of plain characters, told apart by their first
// character and their length, without check. It answers a poll "E" with
// its next bon record (14 digits: waiter, table, article, quantity, kind)
// and, once its stock is empty, with "F", which is no record; the station's
// "R" takes a record off the stock. Every other record the station sends
// (table "@", credits "K" and "S", clear day "CYZ") is answered "R" at once,
// also the first table record of a clear-and-open, which the station waits
// for before it sends the second.
#pragma once
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/log.h"
#include "sim/records.h"

namespace sim {

class Mirax : public Device {
 public:
  Mirax(Log& log, Timing timing);
  void receive(std::uint8_t byte, Millis now) override;
  void tick(Millis now) override;
  Millis deadline() const override;

 private:
  void complete(const std::string& r, Millis now);
  void answer(const std::string& bytes);

  Log& log_;
  Timing t_;
  RecordReader reader_;
  std::vector<std::string> stock_;
  std::size_t next_ = 0;
  bool awaiting_ = false;  // a bon record sent, its "R" not yet come
  Millis awaiting_due_ = kNever;
};

}  // namespace sim
