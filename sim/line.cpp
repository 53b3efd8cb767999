/*
 * Opens the simulator's end of the line, moves bytes over it and puts things back at the end.
 * Line::open builds an empty Line and fills it through open_device or open_pty; members such as
 * lock_file_ and link_ are set only once their step has succeeded, so after a failure half way the
 * destructor undoes just what was done. Reads and writes go to fd_, which is non-blocking: read
 * returns at once and leaves the waiting to the caller's poll, while write waits itself, up to its
 * deadline.
 */
#include "sim/line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "paths/open_checks.h"
#include "paths/serial_ports.h"
#include "paths/uucp_lock.h"
#include "platform/steady/steady.h"

namespace sim {
namespace {

speed_t speed_of(unsigned baud) {
  struct Rate {
    unsigned baud;
    speed_t speed;
  };
  static constexpr Rate kRates[] = {
      {50, B50},       {75, B75},         {110, B110},   {134, B134},     {150, B150},
      {200, B200},     {300, B300},       {600, B600},   {1200, B1200},   {1800, B1800},
      {2400, B2400},   {4800, B4800},     {9600, B9600}, {19200, B19200}, {38400, B38400},
      {57600, B57600}, {115200, B115200},
  };
  for (const Rate& r : kRates) {
    if (r.baud == baud) return r.speed;
  }
  // B0 marks a rate that is not in the table: 9600 gives B9600, but 14400, though it is 115200 /
  // 8, ends here and open_device refuses it.
  return B0;
}

std::string reason() { return std::strerror(errno); }

}  // namespace

std::unique_ptr<Line> Line::open(const std::string& spec, unsigned baud, std::string& error) {
  // Key is private, so only Line can build one, yet make_unique still finds the public constructor
  // it needs.
  auto line = std::make_unique<Line>(Key{});
  const bool ok = spec.rfind("pty:", 0) == 0 ? line->open_pty(spec.substr(4), error)
                                             : line->open_device(spec, baud, error);
  if (!ok) return nullptr;
  return line;
}

bool Line::open_device(const std::string& path, unsigned baud, std::string& error) {
  const speed_t speed = speed_of(baud);
  if (speed == B0) {
    error = "no such rate on a serial device: " + std::to_string(baud);
    return false;
  }
  // Without O_NONBLOCK the open itself could wait for a carrier; O_NOCTTY keeps the device from
  // becoming the process's controlling terminal.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    const int err = errno;
    error = path + ": " + std::strerror(err) + paths::open_advice(path, err);
    return false;
  }
  // Nothing is changed on a terminal that someone uses, nor on our own.
  if (const std::string why = paths::refuse_terminal(fd_, "/proc", "the simulator"); !why.empty()) {
    error = path + ": " + why;
    return false;
  }
  if (::tcgetattr(fd_, &original_) != 0) {
    error = path + ": not a serial device";
    return false;
  }
  // The lock serial programs share, and nobody else's device.
  const std::string lock_file = paths::uucp_lock_file(path);
  std::string why = paths::take_uucp_lock(lock_file);
  // lock_file_ is set only once the lock is ours, since the destructor releases whatever it names;
  // a refusal from refuse_held after that gives the lock back too.
  if (why.empty()) {
    lock_file_ = lock_file;
    why = paths::refuse_held(fd_);
  }
  if (!why.empty()) {
    error = path + ": " + why;
    return false;
  }
  if (::ioctl(fd_, TIOCEXCL) != 0) {
    error = path + ": " + reason();
    return false;
  }
  // Set before the first change, so that the destructor writes original_ back even if a step below
  // fails.
  restore_ = true;
  termios t = original_;
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD | CSTOPB;
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
    error = path + ": " + reason();
    return false;
  }
  description_ = "device " + path;
  return true;
}

bool Line::open_pty(const std::string& link, std::string& error) {
  auto fail = [&](const std::string& what) {
    error = "pty:" + link + ": " + what + reason();
    return false;
  };
  if (link.empty()) {
    error = "pty: needs a path";
    return false;
  }
  std::string why;
  const auto place = paths::pty_link_place(link, why);
  if (place == paths::LinkPlace::Refuse) {
    error = "pty:" + link + ": " + why + "; not replaced";
    return false;
  }
  fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail("cannot open a pseudo-terminal: ");
  if (::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) return fail("cannot unlock it: ");
  char name[PATH_MAX];
  if (::ptsname_r(fd_, name, sizeof name) != 0) return fail("cannot name it: ");
  slave_name_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) return fail("cannot open its slave: ");
  termios t{};
  // Raw before the link exists: a pseudo-terminal starts with echo on, and the device's bytes
  // would come back to it as if the station had sent them.
  if (::tcgetattr(slave_, &t) == 0) {
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(slave_, TCSANOW, &t);
  }
  if (!paths::make_link(name, link, place == paths::LinkPlace::Replace)) {
    return fail("");
  }
  link_ = link;
  description_ = "pseudo-terminal " + slave_name_ + ", linked at " + link;
  return true;
}

Line::~Line() {
  if (!link_.empty()) {
    char target[PATH_MAX];
    // readlink adds no terminating zero, hence the spare byte. The link goes only if it still
    // points at our slave; another program may have put its own there since.
    const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
    if (n >= 0) {
      target[n] = '\0';
      if (slave_name_ == target) ::unlink(link_.c_str());
    }
  }
  // Needs fd_ still open, and comes before the lock is released so that the next holder's settings
  // are not overwritten.
  if (restore_) ::tcsetattr(fd_, TCSANOW, &original_);
  paths::release_uucp_lock(lock_file_);
  if (slave_ >= 0) ::close(slave_);
  if (fd_ >= 0) ::close(fd_);
}

bool Line::set_outputs(bool dtr, bool rts, std::string& error) {
  const int d = TIOCM_DTR, r = TIOCM_RTS;
  if (!slave_name_.empty() || ::ioctl(fd_, dtr ? TIOCMBIS : TIOCMBIC, &d) != 0 ||
      ::ioctl(fd_, rts ? TIOCMBIS : TIOCMBIC, &r) != 0) {
    error = description_ + " has no modem lines";
    return false;
  }
  return true;
}

Line::Read Line::read(std::string& into) {
  char buf[4096];
  const ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<std::size_t>(n));
    return Read::Data;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Read::Nothing;
  return Read::Closed;  // end of file, or EIO once the other end of a pty is gone
}

bool Line::write(std::string_view bytes, int timeout_ms) {
  // One deadline for the whole call, not for each wait: with 2000 ms, if the line is first full
  // for 1500 ms and then takes some bytes, 500 ms are left for the next wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const std::int64_t left = steady::ms_until(until);
    if (left <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
  return true;
}

}  // namespace sim
