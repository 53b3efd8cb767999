#include "paths/uucp_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace paths {
namespace {

using fdtest::TempDir;

// Another program, named `name`, alive until the object goes.
class Program {
 public:
  explicit Program(const char* name) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_NAME, name);
      ::close(ready[0]);
      ::close(ready[1]);  // named: the parent may look
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char c;
    [[maybe_unused]] auto n = ::read(ready[0], &c, 1);  // until the child closed it
    ::close(ready[0]);
  }
  ~Program() { end(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  pid_t pid() const { return pid_; }
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

std::string hdb(long pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  return text;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(UucpLock, FileIsNamedAfterTheDevice) {
  TempDir dir;
  std::filesystem::create_symlink("/dev/null", dir / "modem");
  struct Case {
    std::string path;
    const char* file;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", "/locks/LCK..ttyUSB0"},
      {"/dev/pts/3", "/locks/LCK..pts_3"},
      {dir / "modem", "/locks/LCK..null"},  // the device a link names
      {dir / "ttyFAKE", "/locks/LCK..ttyFAKE"},
  };
  for (const Case& c : cases) EXPECT_EQ(uucp_lock_file(c.path, "/locks"), c.file) << c.path;
}

// A lock of a live process keeps the device; one that names no live
// process is removed and taken; a taken lock holds this process's number
// as the others write it, and goes on release.
TEST(UucpLock, LiveLocksAreHonouredAndStaleOnesCleared) {
  Program minicom("minicom");
  Program gone("gone");
  const long dead = gone.pid();
  gone.end();
  const long self = ::getpid();
  struct Case {
    const char* what;
    std::optional<std::string> before;  // the lock file's content; none: no file
    std::string refused;                // empty: taken
  };
  const std::string busy =
      "port busy: locked by process " + std::to_string(minicom.pid()) + " (minicom)";
  const Case cases[] = {
      {"no lock", std::nullopt, ""},
      {"a live process's", hdb(minicom.pid()), busy},
      {"a live process's, unpadded", std::to_string(minicom.pid()) + "\n", busy},
      {"a dead process's", hdb(dead), ""},
      {"no process number", std::string("modem\n"), ""},
      {"empty", std::string(), ""},
      {"this process's already", hdb(self), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = dir / "LCK..ttyUSB0";
    if (c.before) std::ofstream(file) << *c.before;
    EXPECT_EQ(take_uucp_lock(file), c.refused);
    EXPECT_EQ(read_file(file), c.refused.empty() ? hdb(self) : *c.before);
    release_uucp_lock(file);
    EXPECT_EQ(read_file(file), c.refused.empty() ? std::nullopt : c.before);
    // Nothing else is left in the directory.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
      ++entries;
    EXPECT_EQ(entries, c.refused.empty() ? 0 : 1);
  }
  // A killed child's lock goes once its parent has reaped it; nobody else's.
  TempDir dir;
  const std::string file = dir / "LCK..pts_9";
  std::ofstream(file) << hdb(dead);
  clear_uucp_lock(file, minicom.pid());
  EXPECT_TRUE(std::filesystem::exists(file));
  clear_uucp_lock(file, static_cast<pid_t>(dead));
  EXPECT_FALSE(std::filesystem::exists(file));
  // Where no lock can be made there is none to honour: the device's own
  // locks are all there is.
  EXPECT_EQ(take_uucp_lock("/nonexistent/LCK..ttyUSB0"), "");
}

}  // namespace
}  // namespace paths
