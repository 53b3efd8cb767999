/*
 * Asks for the record's length again after each byte, since the first ones may not settle it, and
 * hands over the text once that many have come.
 */
#include "sim/records.h"

#include <utility>

#include "sim/text.h"

namespace sim {

std::optional<std::string> RecordReader::add(std::uint8_t byte, Millis now) {
  record_.push_back(static_cast<char>(byte));
  const std::size_t n = length_(record_);
  if (n == 0) {
    log_.note("outside any record: " + shown(std::exchange(record_, {})));
    return std::nullopt;
  }
  // Counted from the first byte; later bytes do not extend it.
  if (record_.size() == 1) due_ = now + patience_;
  if (record_.size() < n) return std::nullopt;
  due_ = kNever;
  return std::exchange(record_, {});
}

void RecordReader::tick(Millis now) {
  if (record_.empty() || now < due_) return;
  log_.note("record cut short, dropped: " + shown(std::exchange(record_, {})));
  due_ = kNever;
}

}  // namespace sim
