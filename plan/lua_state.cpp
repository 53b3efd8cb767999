// The plan's Lua state: a sandbox of the base functions and the string,
// table and math libraries, the prelude over the runner's primitives, and
// the plan compiled into a coroutine.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "plan/internal.h"
#include "plan/prelude.lua.h"
#include "platform/machine.h"

namespace plan {
namespace {

constexpr int kHookEvery = 1000;  // instructions

Runner& runner_of(lua_State* L) { return **static_cast<Runner**>(lua_getextraspace(L)); }

int panic(lua_State* L) {
  const char* msg = lua_tostring(L, -1);
  std::fprintf(stderr, "pruefplatz: the plan's Lua state failed: %s\n", msg ? msg : "?");
  return 0;  // Lua aborts
}

// Lua runs a finalizer (__gc) with no hook, so that nothing could end one
// that loops: a plan's tables get none.
int setmetatable_without_gc(lua_State* L) {
  if (lua_istable(L, 2)) {
    lua_pushliteral(L, "__gc");
    if (lua_rawget(L, 2) != LUA_TNIL) {
      luaL_where(L, 1);
      lua_pushliteral(L, "setmetatable: a plan's tables have no finalizer (__gc)");
      lua_concat(L, 2);
      return lua_error(L);
    }
    lua_pop(L, 1);
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

}  // namespace

// Lua's memory, within the limit: beyond it Lua says "not enough memory".
void* Runner::allocate(void* ud, void* ptr, std::size_t old_size, std::size_t size) {
  Runner& r = *static_cast<Runner*>(ud);
  const std::size_t old = ptr ? old_size : 0;  // without a block, Lua passes its type
  if (size == 0) {
    std::free(ptr);
    r.memory_used_ -= old;
    return nullptr;
  }
  if (size > old && (size > r.limits_.memory || r.memory_used_ - old > r.limits_.memory - size)) {
    return nullptr;
  }
  void* p = std::realloc(ptr, size);
  if (!p) return nullptr;
  r.memory_used_ = r.memory_used_ - old + size;
  // What Lua's own functions do in C costs no instructions: a byte made
  // (a long string repeated, say) counts as one, about what it costs.
  if (size > old) r.spent_ += static_cast<std::int64_t>(size - old);
  return p;
}

// A plan that computes without waiting never reaches a station wait, so
// nothing else would end it.
void Runner::count_hook(lua_State* L, lua_Debug*) {
  Runner& r = runner_of(L);
  if (r.halt_.empty()) {
    r.spent_ += kHookEvery;
    if (platform::shutdown_requested()) {
      // The plan gives way, and the station ends. Inside a function that C
      // calls back (a sort's comparison) a yield would be an error.
      if (lua_isyieldable(L)) {
        lua_yield(L, 0);
        return;
      }
      r.halt_ = "the station was asked to stop";
    } else if (r.spent_ > r.limits_.instructions) {
      r.halt_ = "the plan computed for " + std::to_string(r.limits_.instructions / 1'000'000) +
                " million instructions without letting the station run";
    } else if (r.out_of_time()) {
      r.halt_ = r.time_ran_out();
    } else {
      return;
    }
    // From here on every instruction raises, so that no pcall of the
    // plan's holds the end off.
    lua_sethook(L, count_hook, LUA_MASKCOUNT, 1);
  }
  lua_pushlstring(L, r.halt_.data(), r.halt_.size());
  lua_error(L);
}

bool text_field(lua_State* L, int index, const char* key, std::string& text) {
  if (!lua_istable(L, index)) return false;
  index = lua_absindex(L, index);
  lua_pushstring(L, key);
  const bool is_text = lua_rawget(L, index) == LUA_TSTRING;
  if (is_text) text = lua_tostring(L, -1);
  lua_pop(L, 1);
  return is_text;
}

Runner::Runner(Hooks hooks) : hooks_(std::move(hooks)) {
  if (!hooks_.out) hooks_.out = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
  L_ = lua_newstate(allocate, this);
  if (!L_) throw std::bad_alloc();
  lua_atpanic(L_, panic);
  *static_cast<Runner**>(lua_getextraspace(L_)) = this;
  // Only the base functions and the string, table and math libraries; of
  // the base functions none that reads a file or compiles text.
  luaL_requiref(L_, LUA_GNAME, luaopen_base, 1);
  luaL_requiref(L_, LUA_STRLIBNAME, luaopen_string, 1);
  luaL_requiref(L_, LUA_TABLIBNAME, luaopen_table, 1);
  luaL_requiref(L_, LUA_MATHLIBNAME, luaopen_math, 1);
  lua_settop(L_, 0);
  for (const char* name : {"dofile", "loadfile", "load", "require", "collectgarbage"}) {
    lua_pushnil(L_);
    lua_setglobal(L_, name);
  }
  lua_getglobal(L_, "setmetatable");
  lua_pushcclosure(L_, setmetatable_without_gc, 1);
  lua_setglobal(L_, "setmetatable");
  if (luaL_loadbuffer(L_, kPrelude, std::strlen(kPrelude), "=prelude") != LUA_OK) {
    throw std::logic_error(lua_tostring(L_, -1));
  }
  push_api(L_);
  if (lua_pcall(L_, 1, 0, 0) != LUA_OK) throw std::logic_error(lua_tostring(L_, -1));
  platform::events::listen(this);
}

Runner::~Runner() {
  platform::events::unlisten(this);
  lua_close(L_);
}

bool Runner::load_file(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // A directory opens as a stream and reads as nothing: an empty plan.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": " + std::strerror(EISDIR);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return load_text(text.str(), path, error);
}

bool Runner::load_text(const std::string& text, const std::string& name, std::string& error) {
  name_ = name;
  const std::string chunk = "@" + name;
  // Text only: a compiled chunk is refused.
  if (luaL_loadbufferx(L_, text.data(), text.size(), chunk.c_str(), "t") != LUA_OK) {
    error = lua_tostring(L_, -1);
    lua_pop(L_, 1);
    return false;
  }
  co_ = lua_newthread(L_);
  lua_sethook(co_, count_hook, LUA_MASKCOUNT, kHookEvery);
  lua_pushvalue(L_, -2);
  lua_xmove(L_, co_, 1);  // the chunk, to be run by the thread
  lua_setfield(L_, LUA_REGISTRYINDEX, "plan thread");
  lua_pop(L_, 1);
  declare_steps(text, chunk);
  state_ = State::kLoaded;
  return true;
}

}  // namespace plan
