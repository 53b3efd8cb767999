#include "host/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace host {
namespace {

// Runs `body` in a child with every signal at its default and unblocked;
// returns its wait status (a child that stopped is ended and reported so).
template <class Body>
int in_child(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
      if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    ::kill(pid, SIGKILL);
    int ignored = 0;
    ::waitpid(pid, &ignored, 0);
  }
  return status;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Whatever the signal, the station is never left to die of it with its
// things still taken: it either ends the run in order, or (when the program
// itself broke) puts things back before it dies of it.
TEST(Signals, NoSignalEndsTheStationUntidily) {
  fdtest::TempDir dir;
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP || (sig > SIGSYS && sig < SIGRTMIN)) continue;
    const int plain = in_child([sig] {
      ::raise(sig);
      return 0;
    });
    const bool default_ends = WIFSIGNALED(plain);

    const std::string link = dir / ("link" + std::to_string(sig));
    ASSERT_EQ(::symlink("/nowhere", link.c_str()), 0);
    const int status = in_child([sig, &link] {
      install_signal_handlers();
      remember_link(link.c_str());
      ::raise(sig);
      return termination_signal() == sig ? 0 : 1;
    });
    if (WIFSTOPPED(plain)) {
      continue;  // Ctrl-Z and its kind suspend, as they should
    } else if (sig == SIGPIPE) {
      // Ignored: a vanished peer is a write error, not the end.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "SIGPIPE";
    } else if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_FALSE(exists(link)) << strsignal(sig) << ": died without cleaning up";
    } else if (default_ends) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << strsignal(sig) << ": survived but no end was asked";
    }
    ::unlink(link.c_str());
  }
}

TEST(Signals, StopSignalsEndTheRunInOrder) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPWR,
                  SIGRTMIN, SIGRTMAX}) {
    const int status = in_child([sig] {
      install_signal_handlers();
      ::raise(sig);
      ::raise(SIGTERM);  // a second one does not take the first one's place
      return termination_signal() == sig ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strsignal(sig);
  }
}

TEST(Signals, OneIgnoredAtStartStaysIgnored) {
  const int status = in_child([] {
    ::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
    install_signal_handlers();
    ::raise(SIGHUP);
    return termination_signal() == 0 ? 0 : 1;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace host
