#include "lines/sim_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "capture/file_writer.h"
#include "host/signals.h"
#include "lines/pty.h"
#include "paths/sim_families.h"
#include "paths/uucp_lock.h"
#include "platform/events.h"
#include "platform/steady/steady.h"

namespace lines {
namespace {

// How long a child has to end on SIGTERM before it is killed.
constexpr auto kEndGrace = std::chrono::milliseconds(1000);
// How long the simulator may take to open its line.
constexpr int kStartLimit = 5000;
// The simulator's end of the start pipe, and the byte before the error
// number when the program could not be started at all.
constexpr int kReadyFd = 3;
constexpr char kExecFailed = '\0';

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// All that comes through `fd` until its writer closes it, until `limit_ms`
// have passed, or until a signal asks the run to end.
std::string read_until_closed(int fd, int limit_ms) {
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    const std::int64_t left = steady::ms_until(until);
    if (left <= 0 || host::termination_signal()) return got;
    pollfd p[2] = {{fd, POLLIN, 0}, {host::signal_wake_fd(), POLLIN, 0}};
    const int ready = ::poll(p, p[1].fd >= 0 ? 2 : 1, static_cast<int>(left));
    if (ready == 0) return got;
    if (ready > 0 && (p[0].revents & (POLLIN | POLLHUP)) == 0) {
      host::drain_signal_wake();  // a signal; one that ends the run is seen above
      continue;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      return got;
    }
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return got;
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR && errno != EAGAIN) return got;
  }
}

}  // namespace

std::vector<std::string> simulator_places(const std::string& own_dir,
                                          const std::string& install_bin, const char* path) {
  std::vector<std::string> dirs;
  auto add = [&dirs](std::string_view dir) {
    if (dir.empty()) dir = ".";  // an empty PATH entry is the working directory
    if (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.emplace_back(dir);
  };
  if (!own_dir.empty()) add(own_dir);
  if (!install_bin.empty()) add(install_bin);
  if (path) {
    const std::string_view all(path);
    std::size_t from = 0;
    for (;;) {
      const std::size_t colon = all.find(':', from);
      add(all.substr(from, colon - from));
      if (colon == std::string_view::npos) break;
      from = colon + 1;
    }
  }
  return dirs;
}

std::string find_simulator(const std::vector<std::string>& dirs, std::string& error) {
  error.clear();
  for (const std::string& dir : dirs) {
    const std::string program = dir + "/pruefplatz-sim";
    struct stat st {};
    if (::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(program.c_str(), X_OK) == 0) {
      return program;
    }
  }
  error = "pruefplatz-sim not found; looked in ";
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    if (i > 0) error += i + 1 == dirs.size() ? " and " : ", ";
    error += dirs[i];
  }
  if (dirs.empty()) error += "no directory";
  return {};
}

std::string find_simulator(std::string& error) {
  std::string own_dir;
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    own_dir.assign(self, static_cast<std::size_t>(n));
    own_dir.erase(own_dir.rfind('/'));
  }
  return find_simulator(simulator_places(own_dir, PRUEFPLATZ_INSTALL_BINDIR, std::getenv("PATH")),
                        error);
}

std::unique_ptr<SimLog> SimLog::open(const std::string& path, std::string& error) {
  std::string why;
  auto file = capture::FileWriter::open(path, "sim-log", why);
  if (!file) {
    error = why;
    return nullptr;
  }
  // Held as a plain descriptor: the simulators write, the station does not.
  const int fd =
      path == "-" ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                  : ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<SimLog>(Key{}, fd);
}

SimLog::~SimLog() { ::close(fd_); }

std::vector<std::string> SimLine::words_of(std::string_view value) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < value.size()) {
    if (value[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(value.find(' ', i), value.size());
    words.emplace_back(value.substr(i, end - i));
    i = end;
  }
  return words;
}

bool SimLine::names_family(std::string_view value) {
  const auto words = words_of(value);
  return !words.empty() && paths::is_sim_family(words[0]);
}

std::unique_ptr<SimLine> SimLine::open(std::string_view value, const std::string& log,
                                       std::string& error) {
  const std::string program = find_simulator(error);
  if (program.empty()) return nullptr;
  return open(program, words_of(value), log, error);
}

std::unique_ptr<SimLine> SimLine::open(const std::string& program,
                                       const std::vector<std::string>& args, const std::string& log,
                                       std::string& error) {
  auto fail = [&error](const std::string& what, int err) {
    error = what + std::strerror(err);
    return nullptr;
  };
  if (args.empty()) {
    error = "no device named";
    return nullptr;
  }
  if (::access(program.c_str(), X_OK) != 0) return fail(program + ": ", errno);
  auto pty = PtyLine::open_pair(error);
  if (!pty) return nullptr;

  Fd in{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
  // Non-blocking, so that opening a FIFO never waits; the simulator writes
  // its log without waiting on a description of its own.
  Fd out{log == "-"
             ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
             : ::open(log.empty() ? "/dev/null" : log.c_str(),
                      O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644)};
  if (out.fd < 0) return fail("--sim-log " + log + ": ", errno);
  if (in.fd < 0) return fail("/dev/null: ", errno);
  // The simulator says "ok" through this pipe once its line is open, or
  // why it cannot run; the child says so itself if the program does not start.
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) return fail("cannot start the simulator: ", errno);
  Fd status_read{status[0]}, status_write{status[1]};

  // Everything the child needs, made before the fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<std::string> words{program, args[0], pty->slave_name(), "--ready-fd",
                                 std::to_string(kReadyFd)};
  words.insert(words.end(), args.begin() + 1, args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) return fail("cannot start the simulator: ", errno);
  if (pid == 0) {
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(0);  // the station is gone already
    ::dup2(in.fd, STDIN_FILENO);
    ::dup2(out.fd, STDOUT_FILENO);
    ::dup2(out.fd, STDERR_FILENO);
    ::dup2(status_write.fd, kReadyFd);
    ::fcntl(kReadyFd, F_SETFD, 0);  // kept across exec (also when it was that number already)
    // Signals as a program started afresh has them: none blocked, none ignored.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    ::execv(program.c_str(), argv.data());
    const char mark = kExecFailed;
    const int err = errno;
    [[maybe_unused]] auto n = ::write(kReadyFd, &mark, 1);
    n = ::write(kReadyFd, &err, sizeof err);
    ::_exit(127);
  }
  ::close(status_write.fd);
  status_write.fd = -1;

  const std::string said = read_until_closed(status_read.fd, kStartLimit);
  if (said == "ok") {
    std::string lock_file = paths::uucp_lock_file(pty->slave_name());
    return std::make_unique<SimLine>(Key{}, std::move(pty), pid,
                                     args.empty() ? "" : "sim:" + args[0], std::move(lock_file));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  if (said.size() == 1 + sizeof(int) && said[0] == kExecFailed) {
    int err = 0;
    std::memcpy(&err, said.data() + 1, sizeof err);
    return fail("cannot start " + program + ": ", err);
  }
  if (said.empty() && host::termination_signal()) {
    error = "stopped by a signal while the simulator started";
  } else {
    error = said.empty() ? "pruefplatz-sim ended or hung before its line was ready" : said;
  }
  return nullptr;
}

SimLine::~SimLine() {
  if (child_ <= 0) return;
  ::kill(child_, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + kEndGrace;
  while (::waitpid(child_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  reaped();
}

void SimLine::reaped() { paths::clear_uucp_lock(lock_file_, child_); }

int SimLine::service() {
  if (child_ > 0 && ::waitpid(child_, nullptr, WNOHANG) == child_) {
    reaped();
    child_ = -1;
    platform::events::report_line(port(), family_, platform::events::LineState::kSimulatorEnded);
  }
  return platform::LineWrapper::service();
}

}  // namespace lines
