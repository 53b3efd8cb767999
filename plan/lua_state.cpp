// The plan's Lua state: a sandbox of the base functions and the string,
// table and math libraries, the prelude over the runner's primitives, and
// the plan compiled into a coroutine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <sstream>
#include <stdexcept>

#include "plan/internal.h"
#include "plan/prelude.lua.h"
#include "platform/machine.h"

namespace plan {
namespace {

// A plan that computes without waiting never reaches a station wait, so a
// signal would not end it: the plan gives way, and the station ends.
void yield_on_shutdown(lua_State* L, lua_Debug*) {
  // Not inside a function that C calls back (a sort's comparison): there a
  // yield would be an error; the plan yields once it is back.
  if (platform::shutdown_requested() && lua_isyieldable(L)) lua_yield(L, 0);
}

}  // namespace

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
  L_ = luaL_newstate();
  if (!L_) throw std::bad_alloc();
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
  lua_sethook(co_, yield_on_shutdown, LUA_MASKCOUNT, 1000);
  lua_pushvalue(L_, -2);
  lua_xmove(L_, co_, 1);  // the chunk, to be run by the thread
  lua_setfield(L_, LUA_REGISTRYINDEX, "plan thread");
  lua_pop(L_, 1);
  declare_steps(text, chunk);
  state_ = State::kLoaded;
  return true;
}

}  // namespace plan
