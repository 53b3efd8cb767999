// A plan run by the program: the runner, the fault-making lines it arms,
// its output (held back while the screen owns the terminal) and the report.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "plan/runner.h"
#include "platform/backends.h"

namespace plan {

class FaultLine;

class Session {
 public:
  // Compiles the plan; false with `error` (file and line) if it cannot run.
  bool load(const std::string& path, const std::string& report, std::string& error);
  // The whole run ends as failed after `seconds` (0: no limit).
  void time_limit(double seconds);

  // Puts a fault-making line around a port's line (outermost, so that a
  // capture inside records what really went on the wire).
  std::unique_ptr<platform::LineBackend> wrap(int com, std::unique_ptr<platform::LineBackend> line);

  // The machine's keys and idle wait go through the plan from here on; the
  // run's end asks the station to end. With `hold_output` the lines wait
  // for end() (the screen is on the terminal that standard output shows).
  void start(platform::KeySource* keys, platform::Idler* idler, bool hold_output);

  // After the station ended: the verdict's lines, the report; returns the
  // exit status.
  int end();

 private:
  std::unique_ptr<Runner> runner_;
  std::array<FaultLine*, 4> lines_{};
  std::string report_;
  bool hold_ = false;
  std::vector<std::string> held_;
};

}  // namespace plan
