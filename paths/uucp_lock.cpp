/*
 * Guards a serial device with a lock file whose content names the owning process. Taking it writes
 * a private temporary file and hard-links that to the shared name, which fails if the name exists,
 * so creation and claim are one step. An existing lock is read back and its process probed to tell
 * a busy port from a leftover. Release goes through the same reader and removes a lock only if it
 * holds the expected number.
 */
#include "paths/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace paths {
namespace {

// The process number a lock file holds, 0 where it holds none.
pid_t lock_owner(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  // strtol skips the padding blanks; text without digits, zero, negative or oversized numbers all
  // count as no owner.
  if (end == text || pid <= 0 || pid > INT_MAX) return 0;
  return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only probes; EPERM means the process exists but belongs to another
// user.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string command_name(pid_t pid, const char* proc) {
  char path[256];
  std::snprintf(path, sizeof path, "%s/%ld/comm", proc, static_cast<long>(pid));
  char name[64] = {};
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "?";
  const ssize_t n = ::read(fd, name, sizeof name - 1);
  ::close(fd);
  if (n <= 0) return "?";
  std::string s(name, static_cast<std::size_t>(n));
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

}  // namespace

std::string uucp_lock_file(const std::string& path, const char* dir) {
  char real[PATH_MAX];
  // Where the path cannot be resolved, its spelling as given names the lock.
  std::string device = ::realpath(path.c_str(), real) ? real : path;
  if (device.rfind("/dev/", 0) == 0) {
    device.erase(0, 5);
  } else if (const std::size_t slash = device.rfind('/'); slash != std::string::npos) {
    // Outside /dev only the last component counts: /tmp/line gives LCK..line.
    device.erase(0, slash + 1);
  }
  for (char& c : device) {
    if (c == '/') c = '_';
  }
  return std::string(dir) + "/LCK.." + device;
}

std::string take_uucp_lock(const std::string& file, const char* proc) {
  const pid_t self = ::getpid();
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(self));
  // Written whole under a name of its own, then linked to the lock's name:
  // nobody ever reads a lock half written.
  const std::size_t slash = file.rfind('/');
  const std::string temporary = (slash == std::string::npos ? "" : file.substr(0, slash + 1)) +
                                "LTMP." + std::to_string(self);
  ::unlink(temporary.c_str());  // an earlier process's of the same number
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool made = false;
  if (fd >= 0) {
    const auto size = static_cast<ssize_t>(std::strlen(text));
    made = ::write(fd, text, static_cast<std::size_t>(size)) == size;
    ::close(fd);
    if (!made) ::unlink(temporary.c_str());
  }
  std::string why;
  // The first pass may clear a leftover lock, the second then links; if another process got in
  // between, that pass finds its number and reports it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (made && ::link(temporary.c_str(), file.c_str()) == 0) break;
    if (made && errno != EEXIST) break;  // cannot be made here
    const pid_t owner = lock_owner(file);
    if (owner == self) break;
    // This check also runs when the temporary file could not be made, so a live owner is still
    // reported.
    if (owner > 0 && alive(owner)) {
      why = "port busy: locked by process " + std::to_string(owner) + " (" +
            command_name(owner, proc) + ")";
      break;
    }
    if (::access(file.c_str(), F_OK) == 0) {
      ::unlink(file.c_str());  // left by a process that is gone
    } else if (!made) {
      break;  // nothing there, and none to be made
    }
  }
  if (made) ::unlink(temporary.c_str());
  return why;
}

void release_uucp_lock(const std::string& file) { clear_uucp_lock(file, ::getpid()); }

void clear_uucp_lock(const std::string& file, pid_t pid) {
  // lock_owner gives 0 for a file that names no process; requiring pid > 0 keeps that from
  // counting as a match.
  if (!file.empty() && pid > 0 && lock_owner(file) == pid) ::unlink(file.c_str());
}

}  // namespace paths
