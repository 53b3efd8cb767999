#include "paths/open_checks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lines/pty.h"
#include "lines/tty.h"
#include "paths/uucp_lock.h"
#include "tests/support/host_line.h"

namespace paths {
namespace {

using namespace paths;
using Pty = fdtest::FakeDevice;
using fdtest::TempDir;

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A process that has the terminal as its controlling terminal, as a login
// shell has, until the object goes.
class TerminalUser {
 public:
  explicit TerminalUser(const std::string& tty) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      const int fd = ::open(tty.c_str(), O_RDWR);
      const bool ok = fd >= 0 && ::ioctl(fd, TIOCSCTTY, 0) == 0;
      [[maybe_unused]] auto n = ::write(ready[1], ok ? "y" : "n", 1);
      for (;;) ::pause();
    }
    char c = 'n';
    [[maybe_unused]] auto n = ::read(ready[0], &c, 1);
    ok_ = c == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~TerminalUser() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  TerminalUser(const TerminalUser&) = delete;
  TerminalUser& operator=(const TerminalUser&) = delete;
  bool ok() const { return ok_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
};

TEST(OpenChecks, SomeonesTerminalIsRefusedAndLeftAsItWas) {
  Pty used, free;
  ASSERT_FALSE(used.slave.empty());
  ASSERT_FALSE(free.slave.empty());
  TerminalUser shell(used.slave);
  ASSERT_TRUE(shell.ok());
  const termios before = used.settings();

  std::string error;
  EXPECT_FALSE(lines::TtyLine::open(used.slave, error));
  EXPECT_EQ(error, "is the terminal of process " + std::to_string(shell.pid()) +
                       " (test_paths); not taken");
  EXPECT_TRUE(same_settings(used.settings(), before));

  EXPECT_TRUE(lines::TtyLine::open(free.slave, error)) << error;
}

TEST(OpenChecks, TheStationsOwnTerminalIsRefused) {
  // In a child whose standard input is the terminal, as the station's is.
  Pty own;
  ASSERT_FALSE(own.slave.empty());
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(own.slave.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ::_exit(2);
    const int other = ::open(own.slave.c_str(), O_RDWR | O_NOCTTY);
    ::_exit(refuse_terminal(other) == "is the station's own terminal" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The kernel packs the device number into tty_nr; the command name may hold
// anything, parentheses and spaces included.
TEST(OpenChecks, ControllingTerminalsAreReadFromEveryProcess) {
  TempDir proc;
  auto tty_nr = [](unsigned ma, unsigned mi) {
    return std::to_string((mi & 0xFF) | (ma << 8) | ((mi & ~0xFFu) << 12));
  };
  struct Process {
    const char* pid;
    std::string stat;
  };
  const Process processes[] = {
      {"1", "1 (init) S 0 1 1 0 -1 4194560 100"},
      {"42", "42 (a) b (c) S 1 42 42 " + tty_nr(136, 300) + " 42 4194560"},
      {"43", "43 (getty) S 1 43 43 " + tty_nr(4, 64) + " 43 4194560"},
      {"44", "garbled"},
      {"self", "7 (x) S 1 7 7 " + tty_nr(4, 65) + " 7"},  // not a process number
  };
  for (const Process& p : processes) {
    std::filesystem::create_directory(proc / p.pid);
    std::ofstream(proc / p.pid + "/stat") << p.stat << "\n";
  }
  struct Case {
    unsigned major, minor;
    pid_t pid;
    const char* name;
  };
  const Case cases[] = {
      {136, 300, 42, "a) b (c"},
      {136, 44, 0, ""},  // same low byte of the minor
      {4, 64, 43, "getty"},
      {4, 65, 0, ""},
      {0, 0, 0, ""},  // "no terminal" is nobody's terminal
  };
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(controlling_process(makedev(c.major, c.minor), &name, proc.path().c_str()), c.pid)
        << c.major << ":" << c.minor;
    EXPECT_EQ(name, c.pid ? c.name : "");
  }
}

TEST(OpenChecks, KindOfDevice) {
  Pty pty;
  TempDir dir;
  std::ofstream(dir / "file") << "x";
  struct Case {
    std::string path;
    DeviceKind kind;
  };
  const Case cases[] = {
      {pty.slave, DeviceKind::PseudoTerminal},
      {"/dev/null", DeviceKind::Other},
      {"/dev/ptmx", DeviceKind::Other},  // a master is no line
      {dir / "file", DeviceKind::Other},
  };
  for (const Case& c : cases) {
    const int fd = ::open(c.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << c.path;
    EXPECT_EQ(device_kind(fd), c.kind) << c.path;
    ::close(fd);
  }
}

// A line opened on a device at `path` (a link made here) that has since
// gone away, as a pulled adapter; null if it could not be opened.
std::unique_ptr<lines::TtyLine> unplugged(const std::string& path) {
  auto dev = std::make_unique<Pty>();
  EXPECT_EQ(::symlink(dev->slave.c_str(), path.c_str()), 0);
  std::string error;
  auto line = lines::TtyLine::open(path, error);
  EXPECT_TRUE(line) << error;
  if (!line) return nullptr;
  dev.reset();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (line->connected() && std::chrono::steady_clock::now() < until) {
    line->fill();  // as the machine does when the wait sees the hang-up
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return line;
}

// Services a line as the machine does, until it is connected again or
// `span` has passed.
void serve_until_back(lines::TtyLine& line, std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (!line.connected() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, line.service())));
  }
}

// A device gone away whose name then leads to a terminal in use (an old
// pseudo-terminal number given to a login) is not taken on reopen, and is
// once that terminal is free again.
TEST(OpenChecks, ReopenSkipsATerminalInUse) {
  TempDir dir;
  const std::string path = dir / "ttyUSB0";
  auto line = unplugged(path);
  ASSERT_TRUE(line && !line->connected());

  Pty login;
  auto shell = std::make_unique<TerminalUser>(login.slave);
  ASSERT_TRUE(shell->ok());
  const termios before = login.settings();
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::symlink(login.slave.c_str(), path.c_str()), 0);
  auto serve_for = [&line](std::chrono::milliseconds span) { serve_until_back(*line, span); };
  serve_for(std::chrono::milliseconds(2500));  // two tries at least
  EXPECT_FALSE(line->connected());
  EXPECT_TRUE(same_settings(login.settings(), before));
  line->transmit('x');
  char c;
  EXPECT_EQ(::read(login.master, &c, 1), -1);  // nothing was sent into it

  shell.reset();
  serve_for(std::chrono::milliseconds(3000));
  EXPECT_TRUE(line->connected());
}

// A process that holds a pseudo-terminal slave open, until the object
// goes: the given one alone (a bridge that took a freed pty, or, `as_line`,
// another station with the slave as its line and its locks), or with a
// pseudo-terminal of its own, master and slave, as a simulator keeps it.
class SlaveHolder {
 public:
  explicit SlaveHolder(const std::string& slave, bool as_line = false) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != ready[1]) ::close(fd);  // the test's own masters are not the holder's
      }
      std::string name = slave;
      if (name.empty()) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
          name = ::ptsname(master);
        }
      }
      std::string error;
      std::unique_ptr<lines::TtyLine> line;
      const bool ok =
          !name.empty() && (as_line ? (line = lines::TtyLine::open(name, error)) != nullptr
                                    : ::open(name.c_str(), O_RDWR | O_NOCTTY) >= 0);
      const std::string said = ok ? name : "";
      [[maybe_unused]] auto n = ::write(ready[1], said.data(), said.size());
      ::close(ready[1]);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char buf[256];
    const ssize_t n = ::read(ready[0], buf, sizeof buf);
    if (n > 0) slave_.assign(buf, static_cast<std::size_t>(n));
    ::close(ready[0]);
  }
  ~SlaveHolder() { end(); }
  const std::string& slave() const { return slave_; }
  pid_t pid() const { return pid_; }
  void end() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string slave_;
};

// A reconnect follows the path to a pty slave: one another program holds
// without its master is not taken (its settings stay, nothing is sent into
// it); one whose owner holds both ends is.
TEST(OpenChecks, ReopenSkipsAPtySlaveAnotherProgramHolds) {
  TempDir dir;
  const std::string path = dir / "ttyUSB0";
  auto line = unplugged(path);
  ASSERT_TRUE(line && !line->connected());
  auto serve_for = [&line](std::chrono::milliseconds span) { serve_until_back(*line, span); };
  auto link_to = [&path](const std::string& slave) {
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::symlink(slave.c_str(), path.c_str()), 0);
  };

  Pty taken;
  SlaveHolder bridge(taken.slave);
  ASSERT_EQ(bridge.slave(), taken.slave);
  const termios before = taken.settings();
  link_to(taken.slave);
  serve_for(std::chrono::milliseconds(2500));  // two tries at least
  EXPECT_FALSE(line->connected());
  EXPECT_TRUE(same_settings(taken.settings(), before));
  line->transmit('x');
  line->flush();
  char c;
  EXPECT_EQ(::read(taken.master, &c, 1), -1);

  SlaveHolder owner("");
  ASSERT_FALSE(owner.slave().empty());
  link_to(owner.slave());
  serve_for(std::chrono::milliseconds(3000));
  EXPECT_TRUE(line->connected());
}

// A link's own time set back by `seconds`, as if made that much earlier.
void age_link(const std::string& link, int seconds) {
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[0].tv_sec -= seconds;
  times[1].tv_sec -= seconds;
  ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A link older than the pseudo-terminal slave it leads to was made for an
// earlier pseudo-terminal of that number; the link that leads to the slave
// is the one that counts.
TEST(OpenChecks, ALinkOlderThanItsPtyIsStale) {
  TempDir dir;
  Pty pty;
  std::ofstream(dir / "file") << "x";
  struct Case {
    const char* name;
    std::string target;
    int aged;  // seconds the link is set back
    bool stale;
  };
  const Case cases[] = {
      {"new", pty.slave, 0, false},
      {"old", pty.slave, 60, true},
      {"old-to-new", dir / "new", 60, false},  // an old link to a link made anew
      {"new-to-old", dir / "old", 0, true},
      {"old-to-file", dir / "file", 60, false},
      {"old-dangling", "/dev/pts/does-not-exist", 60, false},
  };
  for (const Case& c : cases) {
    const std::string link = dir / c.name;
    ASSERT_EQ(::symlink(c.target.c_str(), link.c_str()), 0) << c.name;
    if (c.aged) age_link(link, c.aged);
  }
  for (const Case& c : cases) EXPECT_EQ(stale_pty_link(dir / c.name), c.stale) << c.name;
  EXPECT_FALSE(stale_pty_link(pty.slave));  // no link at all
}

// A freed pseudo-terminal number taken by a program that holds both ends
// (a new bridge, a terminal program): the station's old link now leads to
// it, and a reconnect leaves it alone. A program that makes the link anew
// (a restarted simulator) is taken.
TEST(OpenChecks, ReopenLeavesAPtyNewerThanItsLink) {
  TempDir dir;
  const std::string path = dir / "ttyUSB0";
  auto line = unplugged(path);
  ASSERT_TRUE(line && !line->connected());

  SlaveHolder bridge("");
  ASSERT_FALSE(bridge.slave().empty());
  const int peer = ::open(bridge.slave().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(peer, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(peer, &before), 0);
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::symlink(bridge.slave().c_str(), path.c_str()), 0);
  age_link(path, 10);  // the link as the station's run made it, before this pty
  serve_until_back(*line, std::chrono::milliseconds(2500));  // two tries at least
  EXPECT_FALSE(line->connected());
  termios after{};
  ASSERT_EQ(::tcgetattr(peer, &after), 0);
  EXPECT_TRUE(same_settings(after, before));
  ::close(peer);

  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::symlink(bridge.slave().c_str(), path.c_str()), 0);
  serve_until_back(*line, std::chrono::milliseconds(3000));
  EXPECT_TRUE(line->connected());
}

// The command name of a process, as the messages give it.
std::string command_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// A device another process has open is not taken, and the message names the
// process: a program that holds it alone, another station (its lock too), a
// program that holds the lock file serial programs share. One that holds a
// pty's master beside its slave is the pty's other end, not a holder.
TEST(OpenChecks, ADeviceAnotherProcessHasIsRefusedNamingIt) {
  auto open_line = [](const std::string& path, std::string& error) {
    return lines::TtyLine::open(path, error);
  };
  {
    Pty taken;
    SlaveHolder script(taken.slave);
    ASSERT_EQ(script.slave(), taken.slave);
    const termios before = taken.settings();
    std::string error;
    EXPECT_FALSE(open_line(taken.slave, error));
    EXPECT_EQ(error, "in use by process " + std::to_string(script.pid()) + " (" +
                         command_of(script.pid()) + ")");
    EXPECT_TRUE(same_settings(taken.settings(), before));
    script.end();
    EXPECT_TRUE(open_line(taken.slave, error)) << error;
  }
  {
    Pty taken;
    SlaveHolder station(taken.slave, true);
    ASSERT_EQ(station.slave(), taken.slave);
    std::string error;
    EXPECT_FALSE(open_line(taken.slave, error));
    EXPECT_EQ(error, "port busy: in use by process " + std::to_string(station.pid()) + " (" +
                         command_of(station.pid()) + ")");
  }
  {
    SlaveHolder simulator("");
    ASSERT_FALSE(simulator.slave().empty());
    std::string error;
    EXPECT_TRUE(open_line(simulator.slave(), error)) << error;
  }
}

// A line takes the shared lock file while it has the device, honours a live
// process's and clears a dead one's.
TEST(OpenChecks, ALineHoldsTheSharedLockFile) {
  Pty device;
  const std::string file = uucp_lock_file(device.slave);
  char mine[16];
  std::snprintf(mine, sizeof mine, "%10ld\n", static_cast<long>(::getpid()));
  std::string error;
  {
    auto line = lines::TtyLine::open(device.slave, error);
    ASSERT_TRUE(line) << error;
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, mine);
  }
  EXPECT_FALSE(std::filesystem::exists(file)) << "given back with the device";

  SlaveHolder other("");  // any live process: here one busy with a pty of its own
  ASSERT_GT(other.pid(), 0);
  std::ofstream(file) << std::to_string(other.pid()) << "\n";
  EXPECT_FALSE(lines::TtyLine::open(device.slave, error));
  EXPECT_EQ(error, "port busy: locked by process " + std::to_string(other.pid()) + " (" +
                       command_of(other.pid()) + ")");
  other.end();  // its lock is stale now
  auto line = lines::TtyLine::open(device.slave, error);
  EXPECT_TRUE(line) << error;
  line.reset();
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(OpenChecks, WhatMayBeReplacedAtAPtyPath) {
  TempDir dir;
  Pty old_run;
  std::ofstream(dir / "file") << "keep me";
  std::filesystem::create_directory(dir / "dir");
  struct Case {
    const char* name;
    std::string target;  // of a symbolic link; empty: the name is made below
    LinkPlace place;
    const char* why;
  };
  const Case cases[] = {
      {"nothing", "", LinkPlace::Free, ""},
      {"dangling", "/dev/pts/does-not-exist", LinkPlace::Replace, ""},
      {"old-run", old_run.slave, LinkPlace::Replace, ""},
      {"to-file", dir / "file", LinkPlace::Refuse,
       "is a symbolic link to something other than a pseudo-terminal"},
      {"to-null", "/dev/null", LinkPlace::Refuse,
       "is a symbolic link to something other than a pseudo-terminal"},
      {"to-dir", dir / "dir", LinkPlace::Refuse,
       "is a symbolic link to something other than a pseudo-terminal"},
      {"loop", dir / "loop", LinkPlace::Refuse,
       "is a symbolic link that cannot be followed (Too many levels of symbolic links)"},
      {"file", "", LinkPlace::Refuse, "exists and is not a symbolic link"},
      {"dir", "", LinkPlace::Refuse, "exists and is not a symbolic link"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    if (!c.target.empty()) {
      ASSERT_EQ(::symlink(c.target.c_str(), path.c_str()), 0) << c.name;
    }
    std::string why;
    EXPECT_EQ(pty_link_place(path, why), c.place) << c.name;
    EXPECT_EQ(why, c.why) << c.name;

    // What is refused is left exactly as it was.
    struct stat before {};
    ::lstat(path.c_str(), &before);
    std::string error;
    auto line = lines::PtyLine::open(path, error);
    EXPECT_EQ(line != nullptr, c.place != LinkPlace::Refuse) << c.name << ": " << error;
    if (c.place == LinkPlace::Refuse) {
      EXPECT_EQ(error, std::string(c.why) + "; not replaced");
      struct stat after {};
      ASSERT_EQ(::lstat(path.c_str(), &after), 0) << c.name;
      EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    } else {
      EXPECT_EQ(std::filesystem::read_symlink(path).string(), line->slave_name()) << c.name;
    }
  }
  std::ifstream in(dir / "file");
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep me");
}

// A peer that opens the path while an old link is replaced finds the old
// link or the new one, never nothing: the name is moved onto, not deleted.
TEST(OpenChecks, OldLinkIsReplacedInOneStep) {
  TempDir dir;
  const std::string link = dir / "com2";
  ASSERT_EQ(::symlink("/dev/pts/does-not-exist", link.c_str()), 0);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_DELETE | IN_MOVED_TO | IN_CREATE), 0);

  std::string error;
  auto line = lines::PtyLine::open(link, error);
  ASSERT_TRUE(line) << error;

  alignas(inotify_event) char buf[4096];
  const ssize_t n = ::read(watch, buf, sizeof buf);
  ASSERT_GT(n, 0);
  bool moved_onto = false;
  for (char* p = buf; p < buf + n;) {
    const auto* e = reinterpret_cast<const inotify_event*>(p);
    const std::string name = e->len ? e->name : "";
    if (name == "com2") {
      EXPECT_FALSE(e->mask & IN_DELETE) << "the link was deleted before the new one came";
      if (e->mask & IN_MOVED_TO) moved_onto = true;
    }
    p += sizeof(inotify_event) + e->len;
  }
  EXPECT_TRUE(moved_onto);
  ::close(watch);
  // Nothing but the link is left in the directory.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"com2"});
}

}  // namespace
}  // namespace paths
