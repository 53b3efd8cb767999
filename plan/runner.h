// A test plan in Lua: a coroutine resumed at the station's waits. It gives
// keys to the keyboard, reads the screen and what the station reports, arms
// faults on the lines, and keeps a verdict per step. The station does not
// know it is driven: the plan stands between the machine and its key source
// and idler.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends.h"
#include "platform/events.h"

struct lua_State;
struct lua_Debug;

namespace plan {

class FaultLine;

// One thing the station reported, as the plan sees it (UTF-8).
struct Heard {
  std::int64_t ms = 0;  // since the plan began
  platform::events::Kind kind = platform::events::Kind::kMessage;
  int port = 0;
  std::string text;
  int code = 0;
  std::string meaning;
  std::string journal;  // its line as the journal writes it
};

// How a step ended: it passed, a check in it failed, an error in the plan
// ended it (a wrong name, a Lua error), or the run ended before it began.
enum class Verdict { kPassed, kFailed, kError, kSkipped };

struct StepResult {
  std::string name;
  Verdict verdict = Verdict::kSkipped;
  double seconds = 0;
  std::string message;              // why it failed, erred or was skipped
  std::vector<std::string> output;  // what was heard and printed during the step
};

enum class Status { kPassed = 0, kFailed = 1, kCannotRun = 2 };

class Runner : public platform::events::Listener {
 public:
  struct Hooks {
    std::function<std::int64_t()> now_ms;         // monotonic
    std::function<void(const std::string&)> out;  // a line of output, without '\n'
    // The fault-making line of a port, or null.
    std::function<FaultLine*(int com)> fault_line;
  };

  explicit Runner(Hooks hooks);
  ~Runner() override;
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Compiles the plan (nothing runs yet); false with file and line on a
  // syntax error or a file that cannot be read.
  bool load_file(const std::string& path, std::string& error);
  bool load_text(const std::string& text, const std::string& name, std::string& error);

  // Stand between the machine and what it was wired to (either may be null).
  void wire(platform::KeySource* keys, platform::Idler* idler);
  platform::KeySource* keys();
  platform::Idler* idler();

  // A station wait: resumes the plan if what it waits for may have come.
  void at_wait(bool idle);
  // The run ends from outside (the user's Esc or J, the station ending).
  void abort(const std::string& why);

  bool done() const { return state_ == State::kDone; }
  Status status() const;
  const std::vector<StepResult>& steps() const { return steps_; }
  const std::string& error() const { return error_; }  // kCannotRun: why
  const std::string& aborted() const { return aborted_; }
  const std::string& name() const { return name_; }
  // What was printed outside any step.
  const std::vector<std::string>& output() const { return printed_; }
  double seconds() const;
  // Called when the run has ended (the program then ends the station).
  std::function<void()> on_done;

  void heard(const platform::events::Event& event) override;

  // What a run may take: Lua instructions between two of the station's
  // waits (about 10 s of computing on a current machine), bytes of Lua
  // memory, and milliseconds for the whole run (-1: no limit). A plan over
  // the first or the last is ended as failed; one out of memory cannot run.
  struct Limits {
    std::int64_t instructions = 4'000'000'000;
    std::size_t memory = std::size_t(256) << 20;
    std::int64_t run_ms = -1;
  };
  void set_limits(const Limits& limits) { limits_ = limits; }

  // For the Lua functions.
  struct Api;

 private:
  // Made in lua_state.cpp, api.cpp (the plan's functions), schedule.cpp
  // (the waits) and report.cpp (the verdicts), which share plan/internal.h.
  class Keys;
  class Idle;
  enum class State { kEmpty, kLoaded, kYielded, kDone };

  static void* allocate(void* ud, void* ptr, std::size_t old_size, std::size_t size);
  // Every so many instructions: a stop asked for, the instruction budget or
  // the run's time spent end the plan wherever it is.
  static void count_hook(lua_State* L, lua_Debug* ar);
  bool out_of_time() const { return limits_.run_ms >= 0 && elapsed() >= limits_.run_ms; }
  std::string time_ran_out() const;  // why the run ends then
  void resume();
  void ended(int rc);  // the plan returned or raised
  // The names of the steps the plan will run, before it runs.
  void declare_steps(const std::string& text, const std::string& chunk);
  // Ends the pass that names the steps once it has cost its share, the
  // bytes Lua's own functions make counted as for the run.
  static void declare_hook(lua_State* L, lua_Debug* ar);
  void end_step(StepResult& s);  // its time and what it heard
  void print(const std::string& line);
  void verdict(const StepResult& s, bool timed);  // a step's lines of output
  void finish();
  bool next_key(int& code);
  bool has_keys() const { return !queue_.empty(); }
  std::int64_t elapsed() const;

  Hooks hooks_;
  Limits limits_;
  std::size_t memory_used_ = 0;
  std::int64_t spent_ = 0;          // instructions since the station last ran
  std::int64_t declare_until_ = 0;  // what spent_ may reach while the steps are named
  std::string halt_;                // why the plan is being ended; empty while it may run
  lua_State* L_ = nullptr;
  lua_State* co_ = nullptr;
  State state_ = State::kEmpty;
  bool resuming_ = false;
  std::string name_;
  std::int64_t start_ms_ = -1;

  std::unique_ptr<Keys> keys_;
  std::unique_ptr<Idle> idler_;

  std::vector<int> queue_;  // keys for the station, first at the front
  std::size_t queue_head_ = 0;
  bool keys_taken_ = false;     // the last key went out: resume at the next wait
  std::int64_t deadline_ = -1;  // resume by then at the latest; -1 none
  std::size_t seen_ = 0;        // events heard when last resumed

  std::vector<Heard> heard_;
  std::size_t mark_ = 0;  // waits look at heard_[mark_..]

  bool in_step_ = false;
  std::int64_t step_start_ = 0;
  std::size_t step_heard_ = 0;
  std::vector<StepResult> steps_;
  std::vector<std::string> declared_;
  // Printed during the step (with the count heard by then, to merge them
  // into what it heard), and outside any step.
  std::vector<std::pair<std::size_t, std::string>> step_printed_;
  std::vector<std::string> printed_;
  std::string error_, aborted_;
};

}  // namespace plan
