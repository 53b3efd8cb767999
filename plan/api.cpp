// The primitives the prelude builds on: the plan's keys and waits, what the
// station reported, the screen and the menu, steps, and faults on the lines.
#include <algorithm>
#include <cstring>
#include <lua.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "console/windows.h"
#include "plan/fault_line.h"
#include "plan/internal.h"
#include "platform/backends.h"
#include "platform/video.h"
#include "record/journal.h"
#include "serial/link.h"
#include "serial/uart.h"
#include "station/family.h"
#include "ui/menu_view.h"

namespace plan {
namespace {

using record::utf8;

std::string right_trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Rows of the screen, or of one window, as UTF-8 text.
std::string screen_text(int left, int top, int right, int bottom) {
  const platform::Video& v = platform::video();
  std::string out;
  top = std::max(top, 1);
  left = std::max(left, 1);
  for (int y = top; y <= bottom && y <= v.rows; ++y) {
    std::string row;
    for (int x = left; x <= right && x <= platform::kColumns; ++x) {
      row.push_back(static_cast<char>(v.cells[std::size_t(y - 1)][std::size_t(x - 1)].ch));
    }
    if (y != top) out.push_back('\n');
    out += utf8(right_trimmed(row));
  }
  return out;
}

bool window_number(std::string_view name, std::int16_t& nr) {
  static constexpr std::pair<std::string_view, std::int16_t> kNames[] = {
      {"EMPFANG", console::kReceiveWindow},
      {"SENDEN", console::kSendWindow},
      {"MELDUNG", console::kMessageWindow},
      {"MENUE", console::kMenuWindow}};
  for (const auto& [n, w] : kNames) {
    if (n == name) {
      nr = w;
      return true;
    }
  }
  return false;
}

// What a plan may ask for: beyond these a value is a mistake, not a test.
constexpr lua_Number kLongestWaitMs = 1e12;  // 31 years
constexpr lua_Integer kLastKeyCode = 0x1FF;
constexpr lua_Integer kMostFaults = 10'000;  // of one kind armed on one line
constexpr lua_Integer kLongestFaultMs = 60'000;
constexpr lua_Integer kFarthestByte = 100'000;

}  // namespace

// The primitives the prelude builds on.
struct Runner::Api {
  static Runner& self(lua_State* L) { return **static_cast<Runner**>(lua_getextraspace(L)); }

  // "file:line: " of the plan's line that is running.
  static std::string where(lua_State* L) {
    lua_Debug ar;
    const std::string source = "@" + self(L).name_;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
      lua_getinfo(L, "Sl", &ar);
      if (ar.currentline > 0 && source == ar.source) {
        return self(L).name_ + ":" + std::to_string(ar.currentline) + ": ";
      }
    }
    return self(L).name_ + ": ";
  }

  // An error in the plan: the message on top of the stack, after the plan's
  // file and line. It fails the step it is in; outside any step the run
  // cannot go on. Lua leaves by a long jump, so no C++ object may be alive
  // in the caller's frame.
  static int raise(lua_State* L) {
    {
      const std::string at = where(L);
      lua_pushlstring(L, at.data(), at.size());
    }
    lua_insert(L, -2);
    lua_concat(L, 2);
    return lua_error(L);
  }

  // A whole number the plan gave as argument `arg`, named `what` in the
  // message that ends the run when it is not one from `lo` to `hi`.
  static lua_Integer whole(lua_State* L, int arg, const char* what, lua_Integer lo,
                           lua_Integer hi) {
    int is_integer = 0;
    const lua_Integer v = lua_tointegerx(L, arg, &is_integer);
    if (is_integer && v >= lo && v <= hi) return v;
    const char* given = luaL_tolstring(L, arg, nullptr);
    lua_pushfstring(L, "%s must be a whole number from %I to %I, not %s", what, lo, hi, given);
    raise(L);
    return 0;
  }

  // A time in milliseconds since the plan began, as far ahead as a plan may
  // wait (a wait beyond it is as good as for ever); NaN is no time.
  static std::int64_t deadline(lua_State* L, int arg) {
    const lua_Number ms = luaL_checknumber(L, arg);
    if (ms != ms) {
      lua_pushliteral(L, "a time that is not a number (NaN)");
      raise(L);
    }
    return static_cast<std::int64_t>(std::clamp<lua_Number>(ms, 0, kLongestWaitMs));
  }

  // The COM port a plan names (0 or none: the one the menu works on).
  static int port_of(lua_State* L, int arg, const char* fn) {
    if (lua_isnoneornil(L, arg)) return serial::comact;
    lua_pushfstring(L, "%s: port", fn);
    const auto port = static_cast<int>(whole(L, arg, lua_tostring(L, -1), 0, 4));
    lua_pop(L, 1);
    return port ? port : serial::comact;
  }

  static int error(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    return raise(L);
  }

  static int now(lua_State* L) {
    lua_pushinteger(L, self(L).elapsed());
    return 1;
  }

  static int yield(lua_State* L) {
    Runner& r = self(L);
    r.deadline_ = lua_isnoneornil(L, 1) ? -1 : deadline(L, 1);
    return lua_yield(L, 0);
  }

  static int keys(lua_State* L) {
    Runner& r = self(L);
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
      r.queue_.push_back(static_cast<int>(whole(L, i, "press: a key code", 1, kLastKeyCode)));
    }
    // What comes after the plan's keys is what it waits for next.
    r.mark_ = r.heard_.size();
    r.deadline_ = -1;
    if (n == 0) return 0;
    return lua_yield(L, 0);
  }

  static int out(lua_State* L) {
    std::size_t size = 0;
    const char* line = luaL_checklstring(L, 1, &size);
    self(L).print(std::string(line, size));
    return 0;
  }

  static int menu(lua_State* L) {
    const ui::MenuView m = ui::active_menu();
    lua_pushboolean(L, m.top());
    lua_pushinteger(L, m.current() + 1);
    lua_createtable(L, static_cast<int>(m.size()), 0);
    for (std::size_t i = 0; i < m.size(); ++i) {
      const std::string text = utf8(right_trimmed(std::string(m.text(i))));
      lua_pushstring(L, text.c_str());
      lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_pushinteger(L, m.number());
    // Which lines head a submenu: the entry after them is a level deeper.
    lua_createtable(L, static_cast<int>(m.size()), 0);
    for (std::size_t i = 0; i < m.size(); ++i) {
      lua_pushboolean(L, m.opens(i));
      lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_pushinteger(L, m.width());  // a longer text is cut to this
    return 6;
  }

  static int count(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(self(L).heard_.size()));
    return 1;
  }

  static int event(lua_State* L) {
    const Runner& r = self(L);
    const lua_Integer i = luaL_checkinteger(L, 1);
    if (i < 1 || static_cast<std::size_t>(i) > r.heard_.size()) return 0;
    const Heard& h = r.heard_[static_cast<std::size_t>(i - 1)];
    const std::string_view kind = record::kind_word(h.kind);
    lua_pushlstring(L, kind.data(), kind.size());
    lua_pushlstring(L, h.text.data(), h.text.size());
    lua_pushinteger(L, h.code);
    lua_pushlstring(L, h.meaning.data(), h.meaning.size());
    lua_pushinteger(L, h.port);
    return 5;
  }

  static int mark(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(self(L).mark_));
    return 1;
  }

  static int set_mark(lua_State* L) {
    Runner& r = self(L);
    const lua_Integer i = luaL_checkinteger(L, 1);
    r.mark_ = std::min<std::size_t>(r.heard_.size(), i < 0 ? 0 : static_cast<std::size_t>(i));
    return 0;
  }

  static int screen(lua_State* L) {
    const bool whole = lua_isnoneornil(L, 1) || std::strcmp(luaL_checkstring(L, 1), "screen") == 0;
    std::int16_t nr = 0;
    if (!whole && !window_number(lua_tostring(L, 1), nr)) {
      lua_pushfstring(L, "screen: no window %s (EMPFANG, SENDEN, MELDUNG, MENUE)",
                      lua_tostring(L, 1));
      return raise(L);
    }
    const console::WINCOL& c = console::wind[nr];
    const std::string text = whole ? screen_text(1, 1, platform::kColumns, platform::video().rows)
                                   : screen_text(c.l, c.t, c.r, c.b);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
  }

  static int step_begin(lua_State* L) {
    Runner& r = self(L);
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    r.in_step_ = true;
    r.step_start_ = r.elapsed();
    r.step_heard_ = r.heard_.size();
    r.steps_.emplace_back();
    r.steps_.back().name.assign(name, size);  // all of it, a NUL too
    return 0;
  }

  // How a step ended: it returned, a check failed, or an error in the plan
  // ended it; the run's end is handed back to be thrown on.
  static int step_end(lua_State* L) {
    Runner& r = self(L);
    StepResult& s = r.steps_.back();
    std::string why;
    if (lua_toboolean(L, 1)) {
      s.verdict = Verdict::kPassed;
    } else if (text_field(L, 2, "failure", s.message)) {
      s.verdict = Verdict::kFailed;
    } else if (text_field(L, 2, "abort", why)) {
      s.verdict = Verdict::kFailed;
      s.message = "the run ended: " + why;
    } else {
      s.verdict = Verdict::kError;
      std::size_t size = 0;
      const char* message = lua_tolstring(L, 2, &size);
      s.message = message ? std::string(message, size) : "error";
    }
    r.end_step(s);
    r.verdict(s, true);
    if (!why.empty()) {
      lua_settop(L, 2);
      return 1;
    }
    return 0;
  }

  // A step's message handler: a Lua error gets the plan's file and line
  // where Lua gave none; a failure and the run's end go on as they are.
  static int located(lua_State* L) {
    lua_settop(L, 1);
    if (tagged(L)) return 1;
    if (lua_type(L, 1) == LUA_TSTRING) {
      const std::string& name = self(L).name_;
      std::size_t size = 0;
      const char* text = lua_tolstring(L, 1, &size);
      if (size > name.size() && text[name.size()] == ':' &&
          std::memcmp(text, name.data(), name.size()) == 0) {
        return 1;
      }
    } else if (lua_type(L, 1) != LUA_TNUMBER) {
      lua_pushfstring(L, "an error object that is not a text (%s)", luaL_typename(L, 1));
      lua_replace(L, 1);
    }
    {
      const std::string at = where(L);
      lua_pushlstring(L, at.data(), at.size());
    }
    lua_insert(L, 1);
    lua_concat(L, 2);
    return 1;
  }

  // A failure or the run's end, thrown as a table with that text.
  static bool tagged(lua_State* L) {
    std::string text;
    return text_field(L, 1, "failure", text) || text_field(L, 1, "abort", text);
  }

  // Keeps the prelude's maker of the environment the steps are named in.
  static int declaring(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, "plan declaring");
    return 0;
  }

  static int fault(lua_State* L) {
    Runner& r = self(L);
    Fault f;
    const char* name = luaL_checkstring(L, 1);
    if (!fault_kind(name, f.kind)) {
      {
        const std::string names = fault_names();
        lua_pushfstring(L, "fault: no fault called \"%s\" (%s)", name, names.c_str());
      }
      return raise(L);
    }
    f.count = static_cast<int>(whole(L, 2, "fault: count", 1, kMostFaults));
    f.ms = static_cast<int>(whole(L, 3, "fault: ms", 0, kLongestFaultMs));
    f.at = static_cast<int>(whole(L, 4, "fault: at", 1, kFarthestByte));
    const int com = port_of(L, 5, "fault");
    FaultLine* line = r.hooks_.fault_line ? r.hooks_.fault_line(com) : nullptr;
    if (!line) {
      lua_pushfstring(L, "fault: COM%d has no line that can make faults", com);
      return raise(L);
    }
    if (const station::Family* family = station::protokoll_family(serial::protokoll);
        f.kind == FaultKind::kBadCheck && family && !family->record_check) {
      lua_pushfstring(L, "fault: bad-check: a %s record has no check character", family->name);
      return raise(L);
    }
    if (f.count > kMostFaults - line->pending(f.kind)) {
      lua_pushfstring(L, "fault: %s is armed %d times already; at most %d can wait", name,
                      line->pending(f.kind), static_cast<int>(kMostFaults));
      return raise(L);
    }
    line->arm(f);
    return 0;
  }

  // The line of the port given (0: the one the station has open), or an
  // error that names what was asked for.
  static FaultLine* line_of(lua_State* L, int port_arg, const char* what) {
    Runner& r = self(L);
    const int port = static_cast<int>(luaL_optinteger(L, port_arg, 0));
    const int com = port ? port : serial::comact;
    FaultLine* line = r.hooks_.fault_line ? r.hooks_.fault_line(com) : nullptr;
    if (!line) {
      lua_pushfstring(L, "%s: COM%d has no line", what, com);
      raise(L);
    }
    return line;
  }

  // {cts, dsr, dcd, ri, dtr, rts}: the far end's lines nil where the line
  // has none, the station's outputs as its program set them.
  static int modem(lua_State* L) {
    const ModemState m = line_of(L, 1, "modem")->modem_state();
    lua_createtable(L, 0, 6);
    const std::pair<const char*, std::uint8_t> far[] = {{"cts", platform::kLineCts},
                                                        {"dsr", platform::kLineDsr},
                                                        {"dcd", platform::kLineDcd},
                                                        {"ri", platform::kLineRi}};
    for (const auto& [name, bit] : far) {
      if (m.status < 0) continue;
      lua_pushboolean(L, (m.status & bit) != 0);
      lua_setfield(L, -2, name);
    }
    lua_pushboolean(L, m.dtr);
    lua_setfield(L, -2, "dtr");
    lua_pushboolean(L, m.rts);
    lua_setfield(L, -2, "rts");
    return 1;
  }

  static int send(lua_State* L) {
    std::size_t n = 0;
    const char* bytes = luaL_checklstring(L, 1, &n);
    FaultLine* line = line_of(L, 2, "send");
    if (!line->send_own(std::string_view(bytes, n))) {
      lua_pushfstring(L, "send: %d bytes would wait for the station's exchange, more than %d",
                      static_cast<int>(n), static_cast<int>(FaultLine::kMostToSend));
      return raise(L);
    }
    return 0;
  }

  static int timing(lua_State* L) {
    Runner& r = self(L);
    const int com = port_of(L, 1, "result");
    FaultLine* line = r.hooks_.fault_line ? r.hooks_.fault_line(com) : nullptr;
    if (!line) return 0;
    const LineTiming& t = line->timing();
    for (double ms : {t.bid_ms, t.ack_ms, t.answer_ms}) {
      if (ms < 0) {
        lua_pushnil(L);
      } else {
        lua_pushnumber(L, ms);
      }
    }
    return 3;
  }
};

void push_api(lua_State* L) {
  using Api = Runner::Api;
  static const luaL_Reg kApi[] = {
      {"error", Api::error},       {"now", Api::now},       {"yield", Api::yield},
      {"keys", Api::keys},         {"out", Api::out},       {"menu", Api::menu},
      {"count", Api::count},       {"event", Api::event},   {"mark", Api::mark},
      {"set_mark", Api::set_mark}, {"screen", Api::screen}, {"step_begin", Api::step_begin},
      {"step_end", Api::step_end}, {"fault", Api::fault},   {"timing", Api::timing},
      {"modem", Api::modem},       {"send", Api::send},     {nullptr, nullptr}};
  luaL_newlib(L, kApi);
  lua_pushcfunction(L, Api::located);
  lua_setfield(L, -2, "located");
  lua_pushcfunction(L, Api::declaring);
  lua_setfield(L, -2, "declaring");
}

}  // namespace plan
