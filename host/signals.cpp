#include "host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/machine.h"

namespace host {
namespace {

// Fixed storage only: the crash handler may read it at any moment.
struct TtySlot {
  std::atomic<bool> used{false};
  int fd = -1;
  termios original{};
};
struct LinkSlot {
  std::atomic<bool> used{false};
  char path[4096] = {};
};
std::array<TtySlot, 8> g_ttys;
std::array<LinkSlot, 8> g_links;

int g_wake[2] = {-1, -1};
volatile std::sig_atomic_t g_window_changed = 0;
volatile std::sig_atomic_t g_termination = 0;

// Signals whose default action ends the process and that say "stop" rather
// than "something broke": each ends the run like "J". SIGPIPE is ignored
// instead (a vanished peer shows up as a write error).
constexpr int kTermination[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};
// The program itself went wrong: put things back, then die of it.
constexpr int kCrash[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

void wake() {
  if (g_wake[1] >= 0) {
    const char b = 1;
    const int saved = errno;
    [[maybe_unused]] const auto n = ::write(g_wake[1], &b, 1);  // full pipe: already awake
    errno = saved;
  }
}

extern "C" void on_termination(int sig) {
  if (!g_termination) g_termination = sig;
  platform::request_shutdown();
  wake();
}

extern "C" void on_window_change(int) {
  g_window_changed = 1;
  wake();
}

extern "C" void on_crash(int sig) {
  restore_after_crash();
  // SA_RESETHAND put the default action back; SA_NODEFER lets it act now.
  ::raise(sig);
}

void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, nullptr);
}

// A stop signal that the caller chose to ignore (nohup) stays ignored.
void set_termination_handler(int sig) {
  struct sigaction old {};
  if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  set_handler(sig, on_termination, 0);
}

}  // namespace

void install_signal_handlers() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake[0] = g_wake[1] = -1;
  }
  for (int sig : kTermination) set_termination_handler(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) set_termination_handler(sig);
  // Installed before curses starts, so curses keeps its hands off it.
  set_handler(SIGWINCH, on_window_change, SA_RESTART);
  // Back from a stop, curses redraws only what it holds: the screen is drawn anew.
  set_handler(SIGCONT, on_window_change, SA_RESTART);
  for (int sig : kCrash) set_handler(sig, on_crash, SA_RESETHAND | SA_NODEFER);
  // A vanished peer shows up as a write error, not as a dead process.
  set_handler(SIGPIPE, SIG_IGN, 0);
}

int signal_wake_fd() { return g_wake[0]; }

int termination_signal() { return g_termination; }

void drain_signal_wake() {
  if (g_wake[0] < 0) return;
  char buf[64];
  while (::read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

bool take_window_change() {
  if (!g_window_changed) return false;
  g_window_changed = 0;
  return true;
}

int remember_termios(int fd, const termios& original) {
  for (std::size_t i = 0; i < g_ttys.size(); ++i) {
    TtySlot& s = g_ttys[i];
    if (s.used.load()) continue;
    s.fd = fd;
    s.original = original;
    s.used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void forget_termios(int slot) {
  if (slot >= 0 && slot < static_cast<int>(g_ttys.size())) {
    g_ttys[static_cast<std::size_t>(slot)].used.store(false);
  }
}

int remember_link(const char* path) {
  if (std::strlen(path) >= sizeof(LinkSlot::path)) return -1;
  for (std::size_t i = 0; i < g_links.size(); ++i) {
    LinkSlot& s = g_links[i];
    if (s.used.load()) continue;
    std::snprintf(s.path, sizeof s.path, "%s", path);
    s.used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void forget_link(int slot) {
  if (slot >= 0 && slot < static_cast<int>(g_links.size())) {
    g_links[static_cast<std::size_t>(slot)].used.store(false);
  }
}

void restore_after_crash() {
  for (TtySlot& s : g_ttys) {
    if (s.used.load()) ::tcsetattr(s.fd, TCSANOW, &s.original);
  }
  for (LinkSlot& s : g_links) {
    if (s.used.load()) ::unlink(s.path);
  }
  // Leave the alternate screen, show the cursor, plain attributes.
  static const char kReset[] = "\033[0m\033[?25h\033[?1049l\r\n";
  if (::isatty(STDOUT_FILENO)) {
    [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  }
}

}  // namespace host
