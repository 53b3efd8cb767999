// The verdicts of a run: a step's as the run goes, the run's at its end,
// and the run as a JUnit report.
#include "plan/report.h"

#include <fcntl.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <lua.hpp>
#include <sstream>
#include <string>

namespace plan {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

std::string seconds(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", s);
  return b;
}

std::string seconds_text(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f s", s);
  return b;
}

// "file:line: " of the plan's line where the thread stopped.
std::string plan_line(lua_State* co, const std::string& name) {
  lua_Debug ar;
  const std::string source = "@" + name;
  for (int level = 0; lua_getstack(co, level, &ar); ++level) {
    lua_getinfo(co, "Sl", &ar);
    if (ar.currentline > 0 && source == ar.source) {
      return name + ":" + std::to_string(ar.currentline) + ": ";
    }
  }
  return name + ": ";
}

}  // namespace

// The plan returned (LUA_OK) or raised an error.
void Runner::ended(int rc) {
  if (rc != LUA_OK) {
    if (lua_istable(co_, -1)) {
      if (lua_getfield(co_, -1, "abort") == LUA_TSTRING) {
        aborted_ = lua_tostring(co_, -1);
      } else if (lua_getfield(co_, -2, "failure") == LUA_TSTRING) {
        // A check outside any step fails the run there.
        StepResult s;
        s.name = "outside a step";
        s.message = lua_tostring(co_, -1);
        steps_.push_back(s);
        verdict(s, false);
        aborted_ = "a check outside a step failed";
      } else {
        error_ = name_ + ": an error object that is not a text";
      }
    } else {
      // Lua puts the place only before a text: a number raised gets it here.
      const std::string at = lua_type(co_, -1) == LUA_TSTRING ? "" : plan_line(co_, name_);
      const char* msg = lua_tostring(co_, -1);
      error_ = at + (msg ? msg : "error");
    }
  }
  finish();
}

void Runner::abort(const std::string& why) {
  if (state_ == State::kDone) return;
  if (in_step_ && !steps_.empty()) {
    StepResult& s = steps_.back();
    s.seconds = static_cast<double>(elapsed() - step_start_) / 1000.0;
    s.message = "the run ended: " + why;
    for (std::size_t i = step_heard_; i < heard_.size(); ++i)
      s.journal.push_back(heard_[i].journal);
    verdict(s, true);
    in_step_ = false;
  }
  aborted_ = why;
  finish();
}

// A step's verdict as the run's output shows it: its line, then why it
// failed, a line at a time. A check outside any step has no time of its own.
void Runner::verdict(const StepResult& s, bool timed) {
  std::string line = (s.passed ? "PASS  " : "FAIL  ") + s.name;
  if (timed) line += "  " + seconds_text(s.seconds);
  hooks_.out(line);
  if (!s.passed) {
    std::istringstream lines(s.message);
    for (std::string l; std::getline(lines, l);) hooks_.out("      " + l);
  }
}

void Runner::finish() {
  state_ = State::kDone;
  queue_.clear();
  queue_head_ = 0;
  if (error_.empty()) {
    if (!aborted_.empty()) hooks_.out("aborted: " + aborted_);
    int passed = 0, failed = 0;
    for (const StepResult& s : steps_) (s.passed ? passed : failed)++;
    hooks_.out(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
  }
  if (on_done) on_done();
}

Status Runner::status() const {
  if (!error_.empty()) return Status::kCannotRun;
  if (!aborted_.empty()) return Status::kFailed;
  for (const StepResult& s : steps_) {
    if (!s.passed) return Status::kFailed;
  }
  return Status::kPassed;
}

std::string junit_xml(const Runner& runner) {
  int failures = 0;
  for (const StepResult& s : runner.steps()) failures += s.passed ? 0 : 1;
  const bool cannot_run = runner.status() == Status::kCannotRun;
  // A run that stopped early counts as one more failure: the steps it never
  // reached are not there to fail.
  const bool stopped = !runner.aborted().empty();
  const std::string suite = std::filesystem::path(runner.name()).stem().string();

  tinyxml2::XMLPrinter xml;
  xml.PushHeader(false, true);
  xml.OpenElement("testsuites");
  xml.OpenElement("testsuite");
  xml.PushAttribute("name", suite.c_str());
  xml.PushAttribute("tests", static_cast<int>(runner.steps().size()) + (cannot_run || stopped));
  xml.PushAttribute("failures", failures + (stopped ? 1 : 0));
  xml.PushAttribute("errors", cannot_run ? 1 : 0);
  xml.PushAttribute("time", seconds(runner.seconds()).c_str());
  for (const StepResult& s : runner.steps()) {
    xml.OpenElement("testcase");
    xml.PushAttribute("name", s.name.c_str());
    xml.PushAttribute("classname", suite.c_str());
    xml.PushAttribute("time", seconds(s.seconds).c_str());
    if (!s.passed) {
      xml.OpenElement("failure");
      xml.PushAttribute("message", s.message.substr(0, s.message.find('\n')).c_str());
      xml.PushText(s.message.c_str());
      xml.CloseElement();
    }
    if (!s.journal.empty()) {
      xml.OpenElement("system-out");
      xml.PushText(joined(s.journal).c_str());
      xml.CloseElement();
    }
    xml.CloseElement();
  }
  if (cannot_run || stopped) {
    xml.OpenElement("testcase");
    xml.PushAttribute("name", cannot_run ? "plan" : "run to the end");
    xml.PushAttribute("classname", suite.c_str());
    xml.OpenElement(cannot_run ? "error" : "failure");
    const std::string& why = cannot_run ? runner.error() : runner.aborted();
    xml.PushAttribute("message", why.c_str());
    xml.PushText(why.c_str());
    xml.CloseElement();
    xml.CloseElement();
  }
  xml.CloseElement();
  xml.CloseElement();
  return xml.CStr();
}

bool write_junit(const std::string& path, const Runner& runner, std::string& error) {
  const std::string text = junit_xml(runner);
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool report_writable(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  bool made = false;
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    made = fd >= 0;
  }
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  if (made) ::unlink(path.c_str());
  return true;
}

}  // namespace plan
