// A KAV device: records of a letter and digits followed by one check
// character, the exclusive or of the record's characters. It tests the
// check of every record the station sends and answers "R" (right) or "F"
// (wrong); it answers a poll "E" with its next record and its check, and
// expects the station's "R", or "F" for a record it sent with a wrong check
// on purpose (every Nth with a bad-check count N). With its stock empty a
// poll gets no answer.
//
// A credit record "K" is 4 or 8 digits long, as the station's credit mode
// says. Its check never is a digit (the digits' own bits cancel out in the
// exclusive or, the letter's stay), so the sixth character tells which.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/log.h"
#include "sim/records.h"

namespace sim {

class Kav : public Device {
 public:
  // bad_every 0: every check right.
  Kav(Log& log, Timing timing, int bad_every);
  void receive(std::uint8_t byte, Millis now) override;
  void tick(Millis now) override;
  Millis deadline() const override;

 private:
  void complete(std::string r, Millis now);
  void poll(Millis now);

  Log& log_;
  Timing t_;
  int bad_every_;
  RecordReader reader_;
  std::vector<std::string> stock_;
  std::size_t next_ = 0;
  int sent_ = 0;
  std::optional<char> expected_;  // the answer due to our last record
  Millis expected_due_ = kNever;
};

}  // namespace sim
