/*
 * Offers a serial line as a pseudo-terminal that another program reaches through a symbolic link.
 * Opening creates the pair, sets it to raw mode and only then publishes the link; bytes go in and
 * out through the master side, and destruction removes the link and closes both ends.
 */
#include "platform/host/pty.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/host/signals.h"

namespace platform::host {

std::unique_ptr<PtyLine> PtyLine::open(const std::string& link, std::string& error) {
  auto p = std::make_unique<PtyLine>(Key{});
  auto fail = [&error](const char* what) {
    error = std::string(what) + std::strerror(errno);
    return nullptr;
  };
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    error = "exists and is not a symbolic link";
    return nullptr;
  }
  p->master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (p->master_ < 0) return fail("cannot open a pseudo-terminal: ");
  if (::grantpt(p->master_) != 0 || ::unlockpt(p->master_) != 0) {
    return fail("cannot unlock the pseudo-terminal: ");
  }
  char name[PATH_MAX];
  if (::ptsname_r(p->master_, name, sizeof name) != 0) {
    return fail("cannot name the pseudo-terminal: ");
  }
  p->slave_name_ = name;
  // Held open for the life of the line: on Linux, reads from the master fail with EIO while no
  // process has the slave open.
  p->slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (p->slave_ < 0) return fail("cannot open the pseudo-terminal: ");
  termios t{};
  if (::tcgetattr(p->slave_, &t) == 0) {
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(p->slave_, TCSANOW, &t);
  }
  if (S_ISLNK(st.st_mode) && ::unlink(link.c_str()) != 0 && errno != ENOENT) {
    return fail("cannot replace the old link: ");
  }
  if (::symlink(name, link.c_str()) != 0) return fail("");
  // Set only once the link exists, so after an earlier failure the destructor closes the
  // descriptors but removes no link.
  p->link_ = link;
  p->link_slot_ = remember_link(link.c_str());
  return p;
}

PtyLine::~PtyLine() {
  if (!link_.empty()) {
    forget_link(link_slot_);
    // Only our own link: someone may have put another one there meanwhile.
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
    if (n >= 0) {
      target[n] = '\0';
      if (slave_name_ == target) ::unlink(link_.c_str());
    }
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool PtyLine::receive(std::uint8_t& byte) {
  if (in_pos_ == in_len_) {
    const ssize_t n = ::read(master_, inbuf_, sizeof inbuf_);
    // Both positions stay equal, so the next call reads again.
    if (n <= 0) return false;
    in_pos_ = 0;
    in_len_ = static_cast<int>(n);
  }
  byte = inbuf_[in_pos_++];
  return true;
}

// Only an interrupted write is repeated; when the queue is full the non-blocking write fails and
// the byte is dropped.
void PtyLine::transmit(std::uint8_t byte) {
  ssize_t n;
  do {
    n = ::write(master_, &byte, 1);
  } while (n < 0 && errno == EINTR);
}

}  // namespace platform::host
