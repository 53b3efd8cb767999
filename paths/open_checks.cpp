/*
 * Finds out who else uses a character device, what kind of device it is, and whether a symbolic
 * link may be put at a path. The process checks walk a directory laid out like /proc, given as a
 * parameter, and read each stat file through the same two helpers; their findings become message
 * texts, where an empty string means no objection. For links, pty_link_place only judges the path
 * and make_link then acts, with its replace flag standing for a verdict of Replace.
 */
#include "paths/open_checks.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace paths {
namespace {

// Majors of the pseudo-terminal slaves (/dev/pts/N).
constexpr unsigned kPtySlaveFirstMajor = 136;
constexpr unsigned kPtySlaveLastMajor = 143;

// /dev/ptmx, where every pseudo-terminal master is opened.
constexpr unsigned kPtyMasterMajor = 5;
constexpr unsigned kPtyMasterMinor = 2;

bool is_pty_slave(dev_t rdev) {
  return major(rdev) >= kPtySlaveFirstMajor && major(rdev) <= kPtySlaveLastMajor;
}

// The whole of a small file, at most `size - 1` bytes, NUL-terminated.
bool read_small_file(const char* path, char* buf, std::size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t len = 0;
  // Reads until end of file, an error or a full buffer, keeping one byte for the NUL. A longer
  // file is cut silently, and an empty one counts as failure.
  while (len + 1 < size) {
    const ssize_t n = ::read(fd, buf + len, size - 1 - len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    len += static_cast<std::size_t>(n);
  }
  ::close(fd);
  buf[len] = '\0';
  return len > 0;
}

// The controlling terminal of the process whose stat line is `stat`
// ("pid (comm) state ppid pgrp session tty_nr ..."), with its command name.
// The name may hold spaces and parentheses, so fields count from the last ')'.
bool stat_terminal(const char* stat, unsigned& tty_major, unsigned& tty_minor, std::string& name) {
  const char* open = std::strchr(stat, '(');
  const char* close = std::strrchr(stat, ')');
  if (!open || !close || close < open) return false;
  char state = 0;
  long ppid = 0, pgrp = 0, session = 0;
  long long tty_nr = 0;
  if (std::sscanf(close + 1, " %c %ld %ld %ld %lld", &state, &ppid, &pgrp, &session, &tty_nr) !=
      5) {
    return false;
  }
  // The kernel's packing of a device number into 32 bits.
  const auto n = static_cast<unsigned long long>(tty_nr) & 0xFFFFFFFFull;
  // Bits 8 to 19 hold the major; the minor is split between bits 0 to 7 and 20 to 31. For example,
  // 34817 is 0x8801: major 0x88 = 136, minor 1, which is /dev/pts/1.
  tty_major = static_cast<unsigned>((n >> 8) & 0xFFF);
  tty_minor = static_cast<unsigned>((n & 0xFF) | ((n >> 12) & 0xFFF00));
  name.assign(open + 1, static_cast<std::size_t>(close - open - 1));
  return true;
}

bool same_device(dev_t a, dev_t b) { return major(a) == major(b) && minor(a) == minor(b); }

// The station's own terminal: what standard input, output or error is, and
// its controlling terminal.
bool is_own_terminal(dev_t rdev, const char* proc) {
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat st {};
    if (::isatty(fd) && ::fstat(fd, &st) == 0 && same_device(st.st_rdev, rdev)) return true;
  }
  char path[256];
  std::snprintf(path, sizeof path, "%s/%ld/stat", proc, static_cast<long>(::getpid()));
  char stat[1024];
  unsigned ma = 0, mi = 0;
  std::string name;
  // The stat file still names the controlling terminal when all three standard streams are
  // redirected. A device number of 0 means the process has none, so it must not match anything.
  return read_small_file(path, stat, sizeof stat) && stat_terminal(stat, ma, mi, name) &&
         (ma != 0 || mi != 0) && ma == major(rdev) && mi == minor(rdev);
}

}  // namespace

// Returns the first process in directory order whose controlling terminal is rdev, or 0 if none is
// found or proc cannot be opened. The calling process is not left out; name is written only on a
// match.
pid_t controlling_process(dev_t rdev, std::string* name, const char* proc) {
  DIR* dir = ::opendir(proc);
  if (!dir) return 0;
  pid_t found = 0;
  while (const dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Keeps only entries that are wholly a positive number: "self" converts to 0 and is passed
    // over.
    if (pid <= 0 || *end != '\0') continue;
    char path[512];
    std::snprintf(path, sizeof path, "%s/%s/stat", proc, e->d_name);
    char stat[1024];
    unsigned ma = 0, mi = 0;
    std::string comm;
    // A process can end between the directory read and this one, so an unreadable stat file just
    // moves the search on.
    if (!read_small_file(path, stat, sizeof stat) || !stat_terminal(stat, ma, mi, comm)) continue;
    if ((ma != 0 || mi != 0) && ma == major(rdev) && mi == minor(rdev)) {
      found = static_cast<pid_t>(pid);
      if (name) *name = comm;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::string refuse_terminal(int fd, const char* proc, const std::string& who) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return {};
  // Must come before the search below, which would otherwise find this very process and report it
  // as a stranger.
  if (is_own_terminal(st.st_rdev, proc)) return "is " + who + "'s own terminal";
  std::string name;
  if (const pid_t pid = controlling_process(st.st_rdev, &name, proc)) {
    return "is the terminal of process " + std::to_string(pid) + " (" + name + "); not taken";
  }
  return {};
}

// Looks for another process that has rdev open, whether or not it is its controlling terminal. For
// a pseudo-terminal, a process that also holds the matching master is passed over, since it serves
// the other end of the line.
pid_t device_holder(dev_t rdev, std::string* name, const char* proc) {
  const bool pty = is_pty_slave(rdev);
  // Each major covers 256 slaves, so major 137 with minor 5 is index 261, the N of /dev/pts/N. For
  // other devices -1 stays unused, because the master test is skipped.
  const long index =
      pty ? static_cast<long>(major(rdev) - kPtySlaveFirstMajor) * 256 + minor(rdev) : -1;
  DIR* dir = ::opendir(proc);
  if (!dir) return 0;
  pid_t found = 0;
  while (found == 0) {
    const dirent* e = ::readdir(dir);
    if (!e) break;
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // The caller may hold the device open itself, as refuse_held does through its fd, so its own
    // process is left out.
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    const std::string base = std::string(proc) + "/" + e->d_name;
    DIR* fds = ::opendir((base + "/fd").c_str());
    if (!fds) continue;  // gone, or not ours to look at
    bool holds = false, master = false;
    while (const dirent* f = ::readdir(fds)) {
      if (f->d_name[0] == '.') continue;
      struct stat st {};
      if (::stat((base + "/fd/" + f->d_name).c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
      if (same_device(st.st_rdev, rdev)) holds = true;
      // All masters share the one device number of /dev/ptmx, so the number shows that this is a
      // master but not whose.
      if (!pty || major(st.st_rdev) != kPtyMasterMajor || minor(st.st_rdev) != kPtyMasterMinor)
        continue;
      // A master says in its fdinfo which slave is its own.
      char info[512];
      if (!read_small_file((base + "/fdinfo/" + f->d_name).c_str(), info, sizeof info)) continue;
      const char* at = std::strstr(info, "tty-index:");
      if (at && std::strtol(at + 10, nullptr, 10) == index) master = true;
    }
    ::closedir(fds);
    // Decided only after all descriptors are seen, as the master may be listed after the slave.
    if (holds && !master) {
      found = static_cast<pid_t>(pid);
      if (name) {
        char stat[1024];
        unsigned ma = 0, mi = 0;
        // The process counts as the holder even if its name cannot be read.
        if (read_small_file((base + "/stat").c_str(), stat, sizeof stat)) {
          stat_terminal(stat, ma, mi, *name);
        }
      }
    }
  }
  ::closedir(dir);
  return found;
}

std::string refuse_held(int fd, const char* proc) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return {};
  std::string name;
  const pid_t pid = device_holder(st.st_rdev, &name, proc);
  if (pid == 0) return {};
  return "in use by process " + std::to_string(pid) + " (" + name + ")";
}

DeviceKind device_kind(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(fd)) return DeviceKind::Other;
  if (is_pty_slave(st.st_rdev)) return DeviceKind::PseudoTerminal;
  // Only serial port drivers answer this; virtual consoles and the like do not.
  serial_struct info{};
  // Only the success of the call matters; the settings it fills in are not used.
  if (::ioctl(fd, TIOCGSERIAL, &info) == 0) return DeviceKind::Serial;
  return DeviceKind::Other;
}

// Slave numbers are given out again, so a link left from an earlier run can lead to somebody
// else's new terminal. The link is stale if it is older than the slave's change time: made at 100
// s, slave at 200 s gives true, equal times give false.
bool stale_pty_link(const std::string& path) {
  std::string at = path;
  struct stat link {};
  bool linked = false;
  // Symbolic links nest at most 40 deep before the system gives up.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[4096];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    // Overwritten at each hop, so in a chain the link nearest the device supplies the time
    // compared below.
    link = st;
    linked = true;
    const std::size_t slash = at.rfind('/');
    // A relative target counts from the directory of its link: /tmp/com1 leading to pts/3 becomes
    // /tmp/pts/3.
    at = target[0] == '/' || slash == std::string::npos ? std::string(target)
                                                        : at.substr(0, slash + 1) + target;
  }
  struct stat pty {};
  if (!linked || ::stat(at.c_str(), &pty) != 0 || !S_ISCHR(pty.st_mode) ||
      !is_pty_slave(pty.st_rdev)) {
    return false;
  }
  const timespec& made = link.st_mtim;
  const timespec& created = pty.st_ctim;
  return made.tv_sec < created.tv_sec ||
         (made.tv_sec == created.tv_sec && made.tv_nsec < created.tv_nsec);
}

// Sets why only together with Refuse. Replace covers a dangling link and one that ends at a
// pseudo-terminal slave; regular files and directories are refused.
LinkPlace pty_link_place(const std::string& path, std::string& why) {
  why.clear();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return LinkPlace::Free;  // creating it tells why not
  if (!S_ISLNK(st.st_mode)) {
    why = "exists and is not a symbolic link";
    return LinkPlace::Refuse;
  }
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) {
    if (errno == ENOENT) return LinkPlace::Replace;  // dangling: an earlier run's
    why = std::string("is a symbolic link that cannot be followed (") + std::strerror(errno) + ")";
    return LinkPlace::Refuse;
  }
  if (S_ISCHR(target.st_mode) && is_pty_slave(target.st_rdev)) return LinkPlace::Replace;
  why = "is a symbolic link to something other than a pseudo-terminal";
  return LinkPlace::Refuse;
}

// Returns false with errno telling the reason. Replacing renames a finished link over the old one,
// so the path is never without a link; rename would also overwrite a regular file, so pass replace
// only after pty_link_place has answered Replace.
bool make_link(const char* target, const std::string& link, bool replace) {
  if (!replace) return ::symlink(target, link.c_str()) == 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary =
        link + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::symlink(target, temporary.c_str()) != 0) {
      if (errno == EEXIST) continue;  // someone else's: left alone
      return false;
    }
    if (::rename(temporary.c_str(), link.c_str()) == 0) return true;
    // The unlink may change errno, and the caller needs the reason the rename failed.
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
  }
  // Reached only when all 100 temporary names were taken.
  errno = EEXIST;
  return false;
}

}  // namespace paths
