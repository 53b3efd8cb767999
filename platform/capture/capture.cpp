#include "platform/capture/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::capture {
namespace {

// Finished lines beyond this are written at once, idle or not.
constexpr std::size_t kPendingLimit = 16 * 1024;

}  // namespace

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
  for (const std::uint8_t b : bytes)
    line.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
  line += "|\n";
  return line;
}

std::unique_ptr<Capture> Capture::open(const std::string& path, std::int64_t origin_ms,
                                       std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  auto c = std::make_unique<Capture>(Key{}, fd, origin_ms);
  c->pending_ =
      "# line capture: ms since start, RX received / TX sent, the bytes in hex, |as text|\n";
  return c;
}

Capture::~Capture() {
  end_run();
  write_out();
  ::close(fd_);
}

void Capture::record(std::string_view label, Direction direction, std::uint8_t byte,
                     std::int64_t now_ms) {
  if (open_run_ && (direction != direction_ || label != label_ || now_ms - last_ >= kRunGapMs)) {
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
  if (pending_.size() >= kPendingLimit) write_out();
}

int Capture::idle(std::int64_t now_ms) {
  if (open_run_ && now_ms - last_ >= kRunGapMs) end_run();
  write_out();
  return open_run_ ? static_cast<int>(kRunGapMs - (now_ms - last_)) : -1;
}

void Capture::end_run() {
  if (!open_run_) return;
  pending_ += format_run(start_ - origin_, label_, direction_, bytes_);
  bytes_.clear();
  open_run_ = false;
}

void Capture::write_out() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // a full disk: what does not fit is dropped, the line goes on
    }
  }
  pending_.clear();
}

}  // namespace platform::capture
