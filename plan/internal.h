// What the parts of the runner share: its Lua state (lua_state.cpp), the
// functions the plan is given (api.cpp), its scheduling at the station's
// waits (schedule.cpp) and its verdicts (report.cpp).
#pragma once
#include <cstdint>
#include <string>

#include "plan/runner.h"
#include "platform/backends.h"

struct lua_State;

namespace plan {

// Pushes the table of the primitives the prelude builds on.
void push_api(lua_State* L);

// The text under `key` of the table at `index` (an error object), read
// raw: a metamethod of the plan's could raise or loop where nothing would
// catch it. False if it is not a text.
bool text_field(lua_State* L, int index, const char* key, std::string& text);

// Between the machine and its keys: the plan's keys first; the user's Esc
// and J end the run.
class Runner::Keys : public platform::KeySource {
 public:
  Keys(Runner& r, platform::KeySource* inner) : r_(r), inner_(inner) {}
  int wait_fd() const override;
  bool holding() const override;
  bool next_key(int& code) override;

 private:
  Runner& r_;
  platform::KeySource* inner_;
};

// Between the machine and its idle wait: the plan runs first, and the wait
// ends when the plan's time limit is up.
class Runner::Idle : public platform::Idler {
 public:
  Idle(Runner& r, platform::Idler* inner) : r_(r), inner_(inner) {}
  void idle(std::int64_t timeout_ns, platform::WaitSet& set) override;
  // Wire time passes a character at a time: the plan goes on only when
  // something came for it, not at every character.
  void pass(std::int64_t timeout_ns, platform::WaitSet& set) override;

 private:
  std::int64_t before(std::int64_t timeout_ns, bool idle);
  Runner& r_;
  platform::Idler* inner_;
};

}  // namespace plan
