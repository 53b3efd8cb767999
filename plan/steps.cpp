// A plan's steps before, while and after they run: their names known before
// the run (so that the steps a run never reaches are reported too), and what
// each heard and printed.
#include <cstdio>
#include <lua.hpp>

#include "plan/internal.h"

namespace plan {
namespace {

// Enough for any plan's top level that only defines its steps; a top level
// that computes longer just names fewer of them in advance.
constexpr std::int64_t kDeclareInstructions = 1'000'000;
constexpr int kDeclareHookEvery = 1000;  // instructions

int declare(lua_State* L) {
  std::size_t size = 0;
  const char* name = luaL_checklstring(L, 1, &size);
  auto& names = *static_cast<std::vector<std::string>*>(lua_touserdata(L, lua_upvalueindex(1)));
  names.emplace_back(name, size);
  return 0;
}

// A line printed by the plan among the journal's lines of the same time.
std::string printed_line(std::int64_t ms, const std::string& text) {
  char head[48];
  std::snprintf(head, sizeof head, "%8lld  -     %-17s", static_cast<long long>(ms), "print");
  return head + text;
}

}  // namespace

void Runner::declare_hook(lua_State* L, lua_Debug*) {
  Runner& r = **static_cast<Runner**>(lua_getextraspace(L));
  r.spent_ += kDeclareHookEvery;
  if (r.spent_ > r.declare_until_) luaL_error(L, "too long to name the steps");
}

// The plan's top level is run once in an environment of its own where
// step() only names the step and every other function of the plan ends
// the pass: the names up to the first action outside a step.
void Runner::declare_steps(const std::string& text, const std::string& chunk) {
  declared_.clear();
  lua_State* t = lua_newthread(L_);
  // A loop that makes long strings costs few instructions and much time:
  // what the allocator counts ends the pass too.
  const std::int64_t spent = spent_;
  declare_until_ = spent_ + kDeclareInstructions;
  lua_sethook(t, declare_hook, LUA_MASKCOUNT, kDeclareHookEvery);
  if (lua_getfield(t, LUA_REGISTRYINDEX, "plan declaring") == LUA_TFUNCTION &&
      luaL_loadbufferx(t, text.data(), text.size(), chunk.c_str(), "t") == LUA_OK) {
    lua_insert(t, -2);  // the chunk below the maker of its environment
    lua_pushlightuserdata(t, &declared_);
    lua_pushcclosure(t, declare, 1);
    if (lua_pcall(t, 1, 1, 0) == LUA_OK) {
      lua_setupvalue(t, -2, 1);  // the chunk's _ENV
      lua_pcall(t, 0, 0, 0);     // ends at its end or its first action
    }
  }
  lua_pop(L_, 1);
  spent_ = spent;  // the pass is not the plan's own computing
}

void Runner::end_step(StepResult& s) {
  s.seconds = static_cast<double>(elapsed() - step_start_) / 1000.0;
  auto printed = step_printed_.begin();
  for (std::size_t i = step_heard_; i <= heard_.size(); ++i) {
    for (; printed != step_printed_.end() && printed->first <= i; ++printed) {
      s.output.push_back(std::move(printed->second));
    }
    if (i < heard_.size()) s.output.push_back(heard_[i].journal);
  }
  step_printed_.clear();
  in_step_ = false;
}

void Runner::print(const std::string& line) {
  hooks_.out(line);
  std::string shown = printed_line(elapsed(), line);
  if (in_step_) {
    step_printed_.emplace_back(heard_.size(), std::move(shown));
  } else {
    printed_.push_back(std::move(shown));
  }
}

}  // namespace plan
