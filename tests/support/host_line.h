// Helpers for the line backend tests: a private temporary directory, a
// pseudo-terminal standing in for a device, and waiting for bytes with a limit.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "tests/support/temp_dir.h"

namespace fdtest {

// A pseudo-terminal pair whose slave stands in for the serial device; the
// master is the cable's other end, and shows the slave's settings.
struct FakeDevice {
  int master = -1;
  std::string slave;
  FakeDevice() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::ptsname(master);
  }
  ~FakeDevice() { close(); }
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;
  void close() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  termios settings() const {
    termios t{};
    ::tcgetattr(master, &t);
    return t;
  }
};

// What the backend receives within `ms`, up to `count` bytes, filled as the
// machine fills it: when its descriptor is readable.
inline std::string receive_from(platform::LineBackend& line, std::size_t count, int ms = 2000) {
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (got.size() < count && std::chrono::steady_clock::now() < until) {
    std::uint8_t b;
    if (line.receive(b)) {
      got.push_back(static_cast<char>(b));
      continue;
    }
    pollfd p{line.wait_fd(), POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) line.fill();
  }
  return got;
}

inline std::string read_fd(int fd, std::size_t count, int ms = 2000) {
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (got.size() < count && std::chrono::steady_clock::now() < until) {
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 20);
  }
  return got;
}

}  // namespace fdtest
