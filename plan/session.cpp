/*
 * Ties one plan run to the machine: it builds the runner, hands it the clock, the output and the
 * fault lines, and puts it in front of the keys and the idle wait. load() has to come first, since
 * it creates the runner that the other steps use. Lines printed while the output is held collect
 * in held_ until end() writes them. The exit status comes from the runner, unless the report
 * cannot be written.
 */
#include "plan/session.h"

#include <cstdio>

#include "paths/echoed.h"
#include "plan/fault_line.h"
#include "plan/report.h"
#include "platform/machine.h"
#include "platform/steady/steady.h"

namespace plan {

bool Session::load(const std::string& path, const std::string& report, std::string& error) {
  report_ = report;
  Runner::Hooks hooks;
  hooks.now_ms = steady::now_ms;
  hooks.out = [this](const std::string& line) {
    if (hold_) {
      held_.push_back(line);
    } else {
      std::printf("%s\n", paths::escaped_lines(line).c_str());
      std::fflush(stdout);
    }
  };
  hooks.fault_line = [this](int com) {
    return com >= 1 && com <= 4 ? lines_[static_cast<std::size_t>(com - 1)] : nullptr;
  };
  runner_ = std::make_unique<Runner>(std::move(hooks));
  if (!runner_->load_file(path, error)) return false;
  // Tried before the run, so a bad report path is noticed before the plan has done anything.
  if (!report.empty() && !report_writable(report, error)) {
    error = "--report " + error;
    return false;
  }
  return true;
}

void Session::time_limit(double seconds) {
  Runner::Limits limits;
  if (seconds > 0) limits.run_ms = static_cast<std::int64_t>(seconds * 1000);
  runner_->set_limits(limits);
}

std::unique_ptr<platform::LineBackend> Session::wrap(int com,
                                                     std::unique_ptr<platform::LineBackend> line) {
  if (!line || com < 1 || com > 4) return line;
  auto fault = std::make_unique<FaultLine>(std::move(line), com);
  // Only a plain pointer is kept; the caller owns the line, which must outlive any use through the
  // fault_line hook.
  lines_[static_cast<std::size_t>(com - 1)] = fault.get();
  return fault;
}

void Session::start(platform::KeySource* keys, platform::Idler* idler, bool hold_output) {
  hold_ = hold_output;
  // wire() creates the objects that keys() and idler() return, so it must precede both setters.
  runner_->wire(keys, idler);
  runner_->on_done = [] { platform::request_shutdown(); };
  platform::set_key_source(runner_->keys());
  platform::set_idler(runner_->idler());
}

int Session::end() {
  // Done before the held lines are written, so whatever the abort prints is still held and comes
  // out after them in order.
  if (!runner_->done()) runner_->abort("the station ended before the plan");
  hold_ = false;
  for (const std::string& l : held_) std::printf("%s\n", paths::escaped_lines(l).c_str());
  held_.clear();
  std::fflush(stdout);
  if (runner_->status() == Status::kCannotRun) {
    std::fprintf(stderr, "pruefplatz: %s\n", paths::escaped_lines(runner_->error()).c_str());
  }
  if (!report_.empty()) {
    std::string error;
    if (!write_junit(report_, *runner_, error)) {
      std::fprintf(stderr, "pruefplatz: --report %s\n", paths::escaped_lines(error).c_str());
      return 2;
    }
  }
  return static_cast<int>(runner_->status());
}

}  // namespace plan
