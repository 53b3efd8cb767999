// A capture of a serial line as text: one line per run of bytes in one
// direction, with the milliseconds since the capture began (monotonic), the
// direction (RX received, TX sent), the bytes in hexadecimal and as text:
//
//       1234 COM2 TX 05  |.|
//       1236 COM2 RX 10 30  |.0|
//
// A run ends when the direction (or the port) changes or the line has been
// quiet for kRunGapMs. Finished lines are kept in memory and written when
// the program is idle (or when much has piled up), so that capturing never
// holds up the line; a crash loses at most what was not yet written.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::capture {

enum class Direction { Received, Sent };

// One line of the file, its newline included.
std::string format_run(std::int64_t ms, std::string_view label, Direction direction,
                       const std::vector<std::uint8_t>& bytes);

class Capture {
  struct Key {
    explicit Key() = default;
  };

 public:
  static constexpr std::int64_t kRunGapMs = 100;

  // Creates or empties the file; null with `error` saying why. Timestamps
  // count from `origin_ms`, a reading of the caller's monotonic clock.
  static std::unique_ptr<Capture> open(const std::string& path, std::int64_t origin_ms,
                                       std::string& error);
  Capture(Key, int fd, std::int64_t origin_ms) : fd_(fd), origin_(origin_ms) {}
  ~Capture();  // writes everything that is left
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // A byte on the line; `label` names the port ("COM2"), or is empty.
  void record(std::string_view label, Direction direction, std::uint8_t byte, std::int64_t now_ms);
  // The program is idle: ends a run that has been quiet long enough and
  // writes the finished lines. Returns the milliseconds until the open run
  // would end, or -1 if none is open.
  int idle(std::int64_t now_ms);

 private:
  void end_run();
  void write_out();

  int fd_;
  std::int64_t origin_;
  std::string pending_;  // finished lines, not yet written
  bool open_run_ = false;
  std::string label_;
  Direction direction_ = Direction::Received;
  std::int64_t start_ = 0, last_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace platform::capture
