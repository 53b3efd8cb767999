#include "lines/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/signals.h"
#include "paths/open_checks.h"
#include "paths/serial_ports.h"
#include "paths/uucp_lock.h"
#include "platform/events.h"

namespace lines {
namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(1000);
constexpr int kMinStuckWaitMs = 10;
constexpr int kMaxStuckWaitMs = 200;

struct StandardRate {
  std::uint32_t rate;
  speed_t speed;
};
constexpr StandardRate kRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
};

// The standard rate itself, or the nearest one below (at least the lowest).
const StandardRate& standard_rate(std::uint32_t rate) {
  const StandardRate* best = &kRates[0];
  for (const StandardRate& r : kRates) {
    if (r.rate <= rate) best = &r;
  }
  return *best;
}

bool device_gone(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF; }

std::string reason(int err) { return std::strerror(err); }

}  // namespace

std::unique_ptr<TtyLine> TtyLine::open(const std::string& path, std::string& error) {
  auto line = std::make_unique<TtyLine>(Key{}, path);
  if (!line->open_device(error, false)) return nullptr;
  return line;
}

TtyLine::~TtyLine() { close_device(); }

// "port busy", and who has the device where that can be seen.
std::string TtyLine::busy() const {
  struct stat st {};
  std::string name;
  const pid_t pid =
      ::stat(path_.c_str(), &st) == 0 ? paths::device_holder(st.st_rdev, &name) : pid_t{0};
  if (pid == 0) return "port busy";
  return "port busy: in use by process " + std::to_string(pid) + " (" + name + ")";
}

bool TtyLine::open_device(std::string& error, bool reopen) {
  // The pty a link made for a program that has gone now leads to is
  // another program's, whatever it holds.
  if (reopen && paths::stale_pty_link(path_)) {
    error = "leads to a pseudo-terminal newer than the link; not taken";
    return false;
  }
  const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    error = err == EBUSY ? busy() : reason(err);
    if (!reopen) error += paths::open_advice(path_, err);
    return false;
  }
  // Opening changed nothing yet; someone's terminal is left as it is. A
  // reopen follows the path to whatever it names now, so that must still be
  // a serial port or a pseudo-terminal nobody uses as a terminal.
  error = paths::refuse_terminal(fd);
  if (error.empty() && reopen && paths::device_kind(fd) == paths::DeviceKind::Other) {
    error = "is no longer a serial device";
  }
  if (!error.empty()) {
    ::close(fd);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? busy() : reason(errno);
    ::close(fd);
    return false;
  }
  termios original{};
  if (::tcgetattr(fd, &original) != 0) {
    error = "not a serial device (" + reason(errno) + ")";
    ::close(fd);
    return false;
  }
  // Beside our own lock, the one other serial programs look for; and a
  // device another program has open is its line, even when it is nobody's
  // terminal.
  const std::string lock_file = paths::uucp_lock_file(path_);
  error = paths::take_uucp_lock(lock_file);
  if (error.empty()) {
    error = paths::refuse_held(fd);
    if (!error.empty()) paths::release_uucp_lock(lock_file);
  }
  if (!error.empty()) {
    ::close(fd);
    return false;
  }
  lock_file_ = lock_file;
  // Keeps other programs out (root is let through by the kernel).
  ::ioctl(fd, TIOCEXCL);
  fd_ = fd;
  original_ = original;
  crash_slot_ = host::remember_termios(fd_, original_);
  stuck_ = false;
  apply_format();
  apply_modem();
  read_status();
  if (status_ >= 0) watch_status();
  return true;
}

void TtyLine::read_status() {
  int bits = 0;
  if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &bits) != 0) {
    status_ = -1;
    return;
  }
  status_ = ((bits & TIOCM_CTS) ? platform::kLineCts : 0) |
            ((bits & TIOCM_DSR) ? platform::kLineDsr : 0) |
            ((bits & TIOCM_CD) ? platform::kLineDcd : 0) |
            ((bits & TIOCM_RNG) ? platform::kLineRi : 0);
}

// A change of the status lines then ends a wait as bytes do; without the
// watcher they are read at the open only.
void TtyLine::watch_status() {
  if (!watch_.start(fd_)) return;
  both_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event device{}, watcher{};
  device.events = watcher.events = EPOLLIN;
  device.data.fd = fd_;
  watcher.data.fd = watch_.fd();
  if (both_fd_ < 0 || ::epoll_ctl(both_fd_, EPOLL_CTL_ADD, fd_, &device) != 0 ||
      ::epoll_ctl(both_fd_, EPOLL_CTL_ADD, watch_.fd(), &watcher) != 0) {
    if (both_fd_ >= 0) ::close(both_fd_);
    both_fd_ = -1;
    watch_.stop();
  }
}

void TtyLine::close_device() {
  if (fd_ < 0) return;
  watch_.stop();
  if (both_fd_ >= 0) ::close(both_fd_);
  both_fd_ = -1;
  status_ = -1;
  host::forget_termios(crash_slot_);
  crash_slot_ = -1;
  ::tcsetattr(fd_, TCSANOW, &original_);
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // also releases the lock
  fd_ = -1;
  paths::release_uucp_lock(lock_file_);
  lock_file_.clear();
}

std::uint32_t detail::set_line_format(termios& t, const platform::LineFormat& format) {
  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CREAD | CLOCAL;
  switch (format.data_bits) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    default:
      t.c_cflag |= CS8;
      break;
  }
  switch (format.parity) {
    case 'O':
      t.c_cflag |= PARENB | PARODD;
      break;
    case 'E':
      t.c_cflag |= PARENB;
      break;
    case 'M':
      t.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case 'S':
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (format.stop_bits == 2) t.c_cflag |= CSTOPB;
  // One byte satisfies a read, so a read of 0 can only mean a hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  const StandardRate& standard = standard_rate(format.rate());
  ::cfsetispeed(&t, standard.speed);
  ::cfsetospeed(&t, standard.speed);
  return standard.rate;
}

void TtyLine::apply_format() {
  if (fd_ < 0) return;
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return;
  const std::uint32_t standard = detail::set_line_format(t, format_);
  ::tcsetattr(fd_, TCSANOW, &t);
  // Otherwise the nearest standard rate below stays.
  if (standard != format_.rate()) detail::set_custom_rate(fd_, format_.rate());
}

void TtyLine::apply_modem() {
  if (fd_ < 0) return;
  const int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  ::ioctl(fd_, dtr_ ? TIOCMBIS : TIOCMBIC, &dtr);
  ::ioctl(fd_, rts_ ? TIOCMBIS : TIOCMBIC, &rts);
}

void TtyLine::configure(const platform::LineFormat& format) {
  if (format == format_ && fd_ >= 0) return;
  format_ = format;
  apply_format();
}

void TtyLine::modem(bool dtr, bool rts) {
  dtr_ = dtr;
  rts_ = rts;
  apply_modem();
}

bool TtyLine::set_break(bool on) {
  if (fd_ < 0) return false;
  if (on) ::tcdrain(fd_);  // what was sent goes out whole first
  return ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0;
}

void TtyLine::fill() {
  if (fd_ < 0) return;
  if (watch_.take()) read_status();
  read_result(queue_.fill(fd_));
}

void TtyLine::top_up() {
  if (fd_ >= 0) read_result(queue_.top_up(fd_));
}

void TtyLine::read_result(LineQueue::Read r) {
  if (r == LineQueue::Read::Closed) {
    // Hang-up: the line goes silent until the device is back.
    lose();
  }
}

void TtyLine::lose() {
  close_device();
  next_try_ = std::chrono::steady_clock::now() + kRetryInterval;
  platform::events::report_line(port(), path_, platform::events::LineState::kLost);
}

int TtyLine::stuck_wait_ms() const {
  int queued = 0;
  if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
  const long long ms = 2LL * queued * format_.char_time_ns() / 1'000'000;
  return static_cast<int>(std::clamp<long long>(ms, kMinStuckWaitMs, kMaxStuckWaitMs));
}

void TtyLine::transmit(std::uint8_t byte) {
  if (fd_ < 0) return;
  bool waited = false;
  for (;;) {
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) {
      stuck_ = false;
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && !stuck_ && !waited) {
      pollfd p{fd_, POLLOUT, 0};
      const int r = ::poll(&p, 1, stuck_wait_ms());
      waited = true;
      if (r > 0 && (p.revents & POLLOUT)) continue;
      if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        lose();
        ++dropped_;
        return;
      }
    }
    if (n < 0 && device_gone(errno)) {
      lose();
    } else {
      // Still full: this byte and the following ones are lost until the
      // device takes bytes again.
      stuck_ = true;
    }
    ++dropped_;
    return;
  }
}

int TtyLine::service() {
  if (fd_ >= 0) return -1;
  const auto now = std::chrono::steady_clock::now();
  if (now >= next_try_) {
    std::string ignored;
    if (open_device(ignored, true)) {
      platform::events::report_line(port(), path_, platform::events::LineState::kBack);
      return -1;
    }
    next_try_ = now + kRetryInterval;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_try_ - now).count();
  return static_cast<int>(std::max<long long>(left, 1));
}

}  // namespace lines
