/*
 * Makes a pseudo-terminal pair, optionally publishes its slave under a symbolic link, and sends
 * the station's bytes through a buffer to the master. open() builds on open_pair() and adds the
 * link; the destructor undoes both. link_ is set only once the link exists, so a half-made line
 * never removes what is at the path.
 */
#include "lines/pty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/signals.h"
#include "paths/open_checks.h"

namespace lines {
using paths::LinkPlace;

std::unique_ptr<PtyLine> PtyLine::open(const std::string& link, std::string& error) {
  std::string why;
  const LinkPlace place = paths::pty_link_place(link, why);
  if (place == LinkPlace::Refuse) {
    error = why + "; not replaced";
    return nullptr;
  }
  auto p = open_pair(error);
  if (!p) return nullptr;
  if (!paths::make_link(p->slave_name_.c_str(), link, place == LinkPlace::Replace)) {
    error = std::strerror(errno);
    return nullptr;
  }
  p->link_ = link;
  p->link_slot_ = host::remember_link(link.c_str());
  return p;
}

std::unique_ptr<PtyLine> PtyLine::open_pair(std::string& error) {
  auto p = std::make_unique<PtyLine>(Key{});
  auto fail = [&error](const char* what) {
    error = std::string(what) + std::strerror(errno);
    return nullptr;
  };
  p->master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (p->master_ < 0) return fail("cannot open a pseudo-terminal: ");
  // The slave cannot be opened before it is unlocked, so this comes ahead of the open below.
  if (::grantpt(p->master_) != 0 || ::unlockpt(p->master_) != 0) {
    return fail("cannot unlock the pseudo-terminal: ");
  }
  char name[PATH_MAX];
  if (::ptsname_r(p->master_, name, sizeof name) != 0) {
    return fail("cannot name the pseudo-terminal: ");
  }
  p->slave_name_ = name;
  p->slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (p->slave_ < 0) return fail("cannot open the pseudo-terminal: ");
  termios t{};
  if (::tcgetattr(p->slave_, &t) == 0) {
    ::cfmakeraw(&t);
    // Raw mode also turns echo off, so the station does not get its own bytes back.
    t.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(p->slave_, TCSANOW, &t);
  }
  return p;
}

PtyLine::~PtyLine() {
  flush();
  if (!link_.empty()) {
    host::forget_link(link_slot_);
    // Only our own link: someone may have put another one there meanwhile.
    char target[PATH_MAX];
    // Done while the pair is still open: its slave name cannot pass to another terminal meanwhile.
    // readlink() adds no terminator, hence the spare byte.
    const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
    if (n >= 0) {
      target[n] = '\0';
      if (slave_name_ == target) ::unlink(link_.c_str());
    }
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

void PtyLine::transmit(std::uint8_t byte) {
  // The 4097th byte since the last flush writes out the 4096 before it.
  if (out_len_ == out_.size()) flush();
  out_[out_len_++] = byte;
}

void PtyLine::flush() {
  if (out_len_ == 0 || master_ < 0) return;
  ssize_t n;
  do {
    n = ::write(master_, out_.data(), out_len_);
  } while (n < 0 && errno == EINTR);
  // Emptied whatever write() returned: after a short write or a full kernel buffer the rest is
  // dropped, so the station never waits for a reader.
  out_len_ = 0;
}

}  // namespace lines
