// The simulator started on a line of its own: it talks on the line, writes
// to its log and nowhere else, ends with the line, and its own refusals are
// the line's error.
#include "lines/sim_line.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "host/signals.h"
#include "paths/uucp_lock.h"
#include "tests/support/host_line.h"

namespace lines {
namespace {

using fdtest::receive_from;
using fdtest::TempDir;

// Reads the whole file. One that cannot be opened gives an empty string, not a failure, so callers
// can poll for a log or read a lock file that may vanish meanwhile.
std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Signal 0 delivers nothing and only asks whether the pid exists. A child that has died but was
// not waited for still exists, so true means it was reaped as well.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The shared lock files that name `pid`.
std::vector<std::string> locks_of(pid_t pid) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(paths::kLockDir)) {
    // Asking rfind to start at position 0 makes it a test for the prefix alone.
    if (e.path().filename().string().rfind("LCK..", 0) != 0) continue;
    std::istringstream text(read_file(e.path()));
    long owner = 0;
    // Extraction skips leading blanks and fails on an empty or non-numeric file, which then counts
    // as nobody's lock.
    if (text >> owner && owner == pid) found.push_back(e.path());
  }
  return found;
}

TEST(SimLine, TheSimulatorTalksOnTheLineAndEndsWithIt) {
  TempDir dir;
  const std::string log = dir / "sim.log";
  std::string error;
  auto line = SimLine::open(PRUEFPLATZ_SIM, {"mirax"}, log, error);
  ASSERT_TRUE(line) << error;
  const pid_t child = line->child();
  ASSERT_GT(child, 0);
  EXPECT_EQ(::getsid(child), child);  // a session of its own: no terminal's signals

  line->transmit('E');
  line->flush();  // as the machine does before it waits
  EXPECT_EQ(receive_from(*line, 14), "00100501230020");
  line->transmit('R');
  line->flush();
  // Its lines reach the log as they happen.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Another process writes the log, so it is polled every 10 ms for at most 3 seconds. The
  // acknowledgement answers the record, so once it is logged the record's own line is there too.
  while (read_file(log).find("<- R  acknowledgement") == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string logged = read_file(log);
  EXPECT_NE(logged.find("mirax on device /dev/pts/"), std::string::npos) << logged;
  EXPECT_NE(logged.find("-> 00100501230020  bon record: waiter 1, table 5, 2 x PLU 123"),
            std::string::npos)
      << logged;

  // The pid was copied earlier because the line is gone after this. Nothing polls afterwards: the
  // child has to be reaped by the time the destructor returns.
  line.reset();
  EXPECT_TRUE(process_gone(child));  // ended and reaped
}

TEST(SimLine, ASimulatorThatDiesLeavesTheLineSilent) {
  std::string error;
  auto line = SimLine::open(PRUEFPLATZ_SIM, {"kav"}, "", error);
  ASSERT_TRUE(line) << error;
  const pid_t child = line->child();
  EXPECT_EQ(locks_of(child).size(), 1u) << "the simulator holds its device's lock";
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // The death is noticed through service(), so the loop keeps calling it until child() stops
  // giving a pid.
  while (line->child() > 0 && std::chrono::steady_clock::now() < until) {
    line->service();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(line->child(), -1);
  EXPECT_TRUE(process_gone(child));
  EXPECT_TRUE(locks_of(child).empty()) << "a killed simulator's lock goes with it";
  // Nobody listens: what is sent is lost, nothing comes, nothing blocks.
  for (int i = 0; i < 20000; ++i) line->transmit('E');
  line->flush();
  EXPECT_EQ(receive_from(*line, 1, 200), "");
}

TEST(SimLine, WhatKeepsTheSimulatorFromStartingIsTheError) {
  TempDir dir;
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string log;
    std::string error;
  };
  // The first two errors are the simulator's own words passed on. In the others it never gets to
  // speak: the program is missing, it exits at once without a word, or the log's directory does
  // not exist.
  const Case cases[] = {
      {PRUEFPLATZ_SIM, {"mirax", "--bad-check", "2"}, "", "option '--bad-check' is for kav"},
      {PRUEFPLATZ_SIM,
       {"kav", "--capture", dir / "no/such/file"},
       "",
       "--capture " + dir / "no/such/file" + ": No such file or directory"},
      {dir / "pruefplatz-sim", {"garno"}, "", dir / "pruefplatz-sim: No such file or directory"},
      {"/bin/true", {"garno"}, "", "pruefplatz-sim ended or hung before its line was ready"},
      {PRUEFPLATZ_SIM,
       {"garno"},
       dir / "no/such/sim.log",
       "--sim-log " + dir / "no/such/sim.log" + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(SimLine::open(c.program, c.args, c.log, error), nullptr) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// A simulator slow to say its line is ready does not hold a termination
// request back: the wait ends at once, the child with it.
TEST(SimLine, ASignalEndsTheStartWait) {
  TempDir dir;
  const std::string slow = dir / "pruefplatz-sim";
  // With exec the shell becomes the sleep, so the pid that was started is the one that sleeps and
  // no grandchild outlives it.
  std::ofstream(slow) << "#!/bin/sh\nexec sleep 30\n";
  ASSERT_EQ(::chmod(slow.c_str(), 0700), 0);
  // The signal and its handlers stay in a forked process, away from the test runner. It reports by
  // exit status, since a failed expectation there would not reach the parent, and _exit leaves its
  // copy of the TempDir undestroyed.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Has to come before the thread: without a handler SIGTERM would kill this process, and the
    // parent would see no normal exit.
    host::install_signal_handlers();
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ::kill(::getpid(), SIGTERM);
    }).detach();
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool opened = SimLine::open(slow, {"garno"}, "", error) != nullptr;
    const auto took = std::chrono::steady_clock::now() - start;
    ::_exit(!opened && host::termination_signal() == SIGTERM && took < std::chrono::seconds(2) &&
                    error == "stopped by a signal while the simulator started"
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(SimLine, TheSimulatorIsLookedForBesideTheStationThenInTheInstallThenOnPath) {
  // The PATH splits into /usr/bin, an empty entry and /opt/pp/bin/. The empty one means the
  // current directory, and the last, less its slash, repeats the first place and is dropped.
  EXPECT_EQ(simulator_places("/opt/pp/bin", "/usr/local/bin", "/usr/bin::/opt/pp/bin/"),
            (std::vector<std::string>{"/opt/pp/bin", "/usr/local/bin", "/usr/bin", "."}));
  // A null PATH adds no places.
  EXPECT_EQ(simulator_places("/a", "/a", nullptr), (std::vector<std::string>{"/a"}));

  TempDir dir;
  const std::string empty = dir / "empty", plain = dir / "plain", ok = dir / "ok",
                    folder = dir / "folder";
  // The directory named pruefplatz-sim gets execute bits too, so a check of permissions alone
  // would accept it.
  for (const std::string& d : {empty, plain, ok, folder}) ::mkdir(d.c_str(), 0755);
  ::mkdir((folder + "/pruefplatz-sim").c_str(), 0755);        // a directory of that name
  std::ofstream(plain + "/pruefplatz-sim") << "#!/bin/sh\n";  // not executable
  std::ofstream(ok + "/pruefplatz-sim") << "#!/bin/sh\n";
  ::chmod((ok + "/pruefplatz-sim").c_str(), 0755);
  struct Case {
    std::vector<std::string> dirs;
    std::string found;
    std::string error;
  };
  // Unusable entries are passed over until a runnable file turns up. If none does, the error lists
  // each place in search order, with "and" before the last.
  const Case cases[] = {
      {{ok, empty}, ok + "/pruefplatz-sim", ""},
      {{empty, folder, plain, ok}, ok + "/pruefplatz-sim", ""},
      {{empty}, "", "pruefplatz-sim not found; looked in " + empty},
      {{empty, folder, plain},
       "",
       "pruefplatz-sim not found; looked in " + empty + ", " + folder + " and " + plain},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(find_simulator(c.dirs, error), c.found);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace lines
