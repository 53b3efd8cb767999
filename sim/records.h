// Collects the records of a character family (MIRAX, KAV): unframed runs of
// characters whose first characters tell how long they are. A record that
// stops short is dropped once the other side has been quiet too long.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sim/device.h"
#include "sim/log.h"

namespace sim {

class RecordReader {
 public:
  // The whole length of a record from what has come of it (at least its
  // first character); 0 if its first character begins no record.
  using Length = std::size_t (*)(const std::string& so_far);

  RecordReader(Log& log, Millis patience, Length length)
      : log_(log), patience_(patience), length_(length) {}

  // The record this byte completes, if any.
  std::optional<std::string> add(std::uint8_t byte, Millis now);
  void tick(Millis now);
  Millis deadline() const { return due_; }

 private:
  Log& log_;
  Millis patience_;
  Length length_;
  std::string record_;
  Millis due_ = kNever;
};

}  // namespace sim
