/*
 * Gathers the single bytes of a serial line into runs and writes each run as one line of text.
 * record() opens or extends a run, and end_run() formats it and hands it to the file. idle() ends
 * a run that has timed out, flushes the file and tells the caller how long it may wait. A line
 * carries the time of its run's first byte, relative to origin_.
 */
#include "platform/capture/capture.h"

#include <algorithm>
#include <cstdio>

namespace platform::capture {

std::string format_run(std::int64_t ms, std::string_view label, Direction direction,
                       const std::vector<std::uint8_t>& bytes) {
  char head[64];
  std::snprintf(head, sizeof head, "%10lld ", static_cast<long long>(ms));
  std::string line = head;
  if (!label.empty()) {
    line += label;
    line += ' ';
  }
  line += direction == Direction::Received ? "RX" : "TX";
  for (const std::uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", b);
    line += hex;
  }
  line += "  |";
  // Only 0x20 to 0x7E appear as themselves, so the bytes 10 30 end as |.0|.
  for (const std::uint8_t b : bytes)
    line.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
  line += "|\n";
  return line;
}

std::unique_ptr<Capture> Capture::open(const std::string& path, std::int64_t origin_ms,
                                       std::string& error) {
  auto file = FileWriter::open(path, "capture", error);
  if (!file) return nullptr;
  // Every other line is data: the note of lost bytes is a comment.
  file->set_drop_note([](std::uint64_t bytes) {
    return "# capture: " + std::to_string(bytes) + " bytes dropped\n";
  });
  file->write(
      "# line capture: ms since start, RX received / TX sent, the bytes in hex, |as text|\n");
  return std::make_unique<Capture>(Key{}, std::move(file), origin_ms);
}

Capture::~Capture() { end_run(); }

void Capture::record(std::string_view label, Direction direction, std::uint8_t byte,
                     std::int64_t now_ms) {
  // The limits are tested before the byte is added, so the byte that breaks one starts the next
  // run. A pause of 99 ms continues a run, one of 100 ms splits it.
  if (open_run_ && (direction != direction_ || label != label_ || now_ms - last_ >= kRunGapMs ||
                    bytes_.size() >= kRunMaxBytes || now_ms - start_ >= kRunMaxMs)) {
    end_run();
  }
  if (!open_run_) {
    open_run_ = true;
    label_ = label;
    direction_ = direction;
    start_ = now_ms;
  }
  last_ = now_ms;
  bytes_.push_back(byte);
}

int Capture::idle(std::int64_t now_ms) {
  if (open_run_ && (now_ms - last_ >= kRunGapMs || now_ms - start_ >= kRunMaxMs)) end_run();
  const int retry = file_->flush() ? -1 : FileWriter::kRetryMs;
  if (!open_run_) return retry;
  // Both differences are above zero, as a run past either limit was ended above. A last byte 30 ms
  // ago leaves 70, unless the age limit or the retry comes sooner.
  const auto run = std::min(kRunGapMs - (now_ms - last_), kRunMaxMs - (now_ms - start_));
  return static_cast<int>(retry < 0 ? run : std::min<std::int64_t>(run, retry));
}

void Capture::end_run() {
  if (!open_run_) return;
  file_->write(format_run(start_ - origin_, label_, direction_, bytes_));
  bytes_.clear();
  open_run_ = false;
}

}  // namespace platform::capture
