// A simulated device as a COM port's line: the station starts
// pruefplatz-sim (found beside its own program, in the install or on PATH)
// on the slave of a fresh pseudo-terminal pair and keeps the master. The
// child's output goes to a log file or nowhere, never to the station's terminal; it is a session of
// its own, so the terminal's signals do not reach it, and it is told to end
// when the station ends, however that happens (it gets SIGTERM if the
// station dies). A child that ends leaves the line silent, like a cable
// pulled out; the station goes on.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_wrapper.h"

namespace lines {

// Where pruefplatz-sim is looked for, in this order and each once: the
// station's own directory, the install's bin directory, then each entry of
// `path` (a PATH value; may be null).
std::vector<std::string> simulator_places(const std::string& own_dir,
                                          const std::string& install_bin, const char* path);
// The first executable pruefplatz-sim in `dirs`; empty, with `error`
// naming every directory looked in, if there is none.
std::string find_simulator(const std::vector<std::string>& dirs, std::string& error);
// The same for this station's places.
std::string find_simulator(std::string& error);
// The simulators' log, created or emptied once for the run and held open
// while it lasts, so that the reader of a FIFO does not see its end while
// no simulator runs. Each simulator writes to it without waiting.
class SimLog {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Null with `error` set if it cannot be opened without waiting (a FIFO
  // that nobody reads).
  static std::unique_ptr<SimLog> open(const std::string& path, std::string& error);
  SimLog(Key, int fd) : fd_(fd) {}
  ~SimLog();
  SimLog(const SimLog&) = delete;
  SimLog& operator=(const SimLog&) = delete;

 private:
  int fd_;
};

class SimLine : public platform::LineWrapper {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Starts `program FAMILY SLAVE OPTIONS...` from `args` (the family first).
  // The child's output is appended to `log` (empty: dropped), opened
  // without waiting. Null with `error` set if the pseudo-terminal, the log
  // or the program cannot be had.
  static std::unique_ptr<SimLine> open(const std::string& program,
                                       const std::vector<std::string>& args, const std::string& log,
                                       std::string& error);
  // The same for a port's value: the family and the simulator's options,
  // separated by blanks, started from this station's simulator.
  static std::unique_ptr<SimLine> open(std::string_view value, const std::string& log,
                                       std::string& error);
  // The words of such a value: the family, then the simulator's options.
  static std::vector<std::string> words_of(std::string_view value);
  // The value begins with a family the simulator knows.
  static bool names_family(std::string_view value);
  SimLine(Key, std::unique_ptr<platform::LineBackend> pty, pid_t child, std::string family,
          std::string lock_file)
      : platform::LineWrapper(std::move(pty)),
        child_(child),
        family_(std::move(family)),
        lock_file_(std::move(lock_file)) {}
  ~SimLine() override;  // ends the child and waits for it
  SimLine(const SimLine&) = delete;
  SimLine& operator=(const SimLine&) = delete;

  // Also takes note of a child that has ended.
  int service() override;
  // The child's process id; -1 once it has ended.
  pid_t child() const { return child_; }

 private:
  void reaped();  // the child's lock file goes with it

  pid_t child_;
  std::string family_;
  std::string lock_file_;  // the one the child takes for the slave
};

}  // namespace lines
