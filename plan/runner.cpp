#include "plan/runner.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <sstream>
#include <stdexcept>

#include "console/windows.h"
#include "plan/fault_line.h"
#include "plan/prelude.lua.h"
#include "platform/machine.h"
#include "platform/steady/steady.h"
#include "platform/video.h"
#include "record/journal.h"
#include "serial/uart.h"
#include "ui/menu.h"

namespace plan {

using platform::events::Kind;

namespace {

using record::utf8;

// Takes off spaces only; a blank row becomes empty.
std::string right_trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Rows of the screen, or of one window, as UTF-8 text.
std::string screen_text(int left, int top, int right, int bottom) {
  // Columns and rows count from 1 and both ends are included, while the cells count from 0: column
  // 1 of row 1 is cells[0][0].
  const platform::Video& v = platform::video();
  std::string out;
  top = std::max(top, 1);
  left = std::max(left, 1);
  // Rows and columns past the screen are left out. The newline goes before each row but the first,
  // so three rows give two newlines and none at the end.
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

// Leaves `nr` as it was when the name is not known.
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

// A plan that computes without waiting never reaches a station wait, so a
// signal would not end it: the plan gives way, and the station ends.
void yield_on_shutdown(lua_State* L, lua_Debug*) {
  // Not inside a function that C calls back (a sort's comparison): there a
  // yield would be an error; the plan yields once it is back.
  if (platform::shutdown_requested() && lua_isyieldable(L)) lua_yield(L, 0);
}

std::string seconds_text(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f s", s);
  return b;
}

}  // namespace

// Between the machine and its keys: the plan's keys first; the user's Esc
// and J end the run.
class Runner::Keys : public platform::KeySource {
 public:
  Keys(Runner& r, platform::KeySource* inner) : r_(r), inner_(inner) {}
  int wait_fd() const override { return inner_ ? inner_->wait_fd() : -1; }
  // Reports a key as waiting for either source, so plan keys count even when the user has typed
  // nothing.
  bool holding() const override { return r_.has_keys() || (inner_ && inner_->holding()); }
  // The plan gets its turn first, so a key it queues now is handed out by this same call. The
  // user's keys are not read while plan keys remain; those other than Esc and J go on to the
  // station.
  bool next_key(int& code) override {
    r_.at_wait(false);
    if (r_.next_key(code)) return true;
    if (!inner_ || !inner_->next_key(code)) return false;
    if (code == 27 || code == 'J' || code == 'j') {
      r_.abort(code == 27 ? "ended by the user (Esc)" : "ended by the user (J)");
      // The key that ended the run is used up here and does not reach the station.
      return false;
    }
    return true;
  }

 private:
  Runner& r_;
  platform::KeySource* inner_;
};

// Between the machine and its idle wait: the plan runs first, and the wait
// ends when the plan's time limit is up.
class Runner::Idle : public platform::Idler {
 public:
  Idle(Runner& r, platform::Idler* inner) : r_(r), inner_(inner) {}
  void idle(std::int64_t timeout_ns, platform::WaitSet& set) override {
    timeout_ns = before(timeout_ns, true);
    if (inner_) inner_->idle(timeout_ns, set);
  }
  // Wire time passes a character at a time: the plan goes on only when
  // something came for it, not at every character.
  void pass(std::int64_t timeout_ns, platform::WaitSet& set) override {
    timeout_ns = before(timeout_ns, false);
    if (inner_) inner_->pass(timeout_ns, set);
  }

 private:
  std::int64_t before(std::int64_t timeout_ns, bool idle) {
    r_.at_wait(idle);
    if (r_.has_keys() || r_.done()) return 0;
    if (r_.deadline_ >= 0) {
      const std::int64_t left = std::max<std::int64_t>(0, r_.deadline_ - r_.elapsed()) * 1'000'000;
      timeout_ns = steady::sooner(timeout_ns, left);
    }
    return timeout_ns;
  }
  Runner& r_;
  platform::Idler* inner_;
};

// The primitives the prelude builds on.
struct Runner::Api {
  // Lua copies the main state's extra space into each new thread, so this works from the plan's
  // coroutine too. The constructor must therefore store the pointer before load_text() makes the
  // thread.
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

  // Ends the run as one that cannot go on: the message on top of the stack,
  // after the plan's file and line. Lua leaves by a long jump, so no C++
  // object may be alive in the caller's frame.
  static int raise(lua_State* L) {
    {
      // The inner block ends the string's life before lua_error() jumps away.
      const std::string at = where(L);
      lua_pushlstring(L, at.data(), at.size());
    }
    lua_insert(L, -2);
    lua_concat(L, 2);
    return lua_error(L);
  }

  static int error(lua_State* L) {
    luaL_checkstring(L, 1);
    // Drops further arguments, because raise() expects the message on top.
    lua_settop(L, 1);
    return raise(L);
  }

  static int now(lua_State* L) {
    lua_pushinteger(L, self(L).elapsed());
    return 1;
  }

  static int yield(lua_State* L) {
    Runner& r = self(L);
    // -1 means no time limit. A fraction of a millisecond is cut off; the Lua loops look at the
    // clock again after each resume, so waking a little early only makes them yield once more.
    r.deadline_ = lua_isnoneornil(L, 1) ? -1 : static_cast<std::int64_t>(luaL_checknumber(L, 1));
    return lua_yield(L, 0);
  }

  static int keys(lua_State* L) {
    Runner& r = self(L);
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) r.queue_.push_back(static_cast<int>(luaL_checkinteger(L, i)));
    // What comes after the plan's keys is what it waits for next.
    r.mark_ = r.heard_.size();
    r.deadline_ = -1;
    if (n == 0) return 0;
    return lua_yield(L, 0);
  }

  static int out(lua_State* L) {
    self(L).hooks_.out(luaL_checkstring(L, 1));
    return 0;
  }

  // Gives six values in the order in which the prelude unpacks them: whether this is the top menu,
  // the current line counted from 1, the lines, the window's number, which lines open a submenu,
  // and the text width.
  static int menu(lua_State* L) {
    const ui::WINDEF& w = ui::win[ui::awin];
    lua_pushboolean(L, w.wb == 0);
    lua_pushinteger(L, w.a + 1);
    lua_createtable(L, w.anz, 0);
    for (std::size_t i = 0; i < w.A.size(); ++i) {
      // strnlen() bounds the read, so a line that fills its buffer without a terminating zero is
      // still read correctly.
      const std::string text =
          utf8(right_trimmed(std::string(w.A[i].a, strnlen(w.A[i].a, ui::kLineSize))));
      lua_pushstring(L, text.c_str());
      lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_pushinteger(L, ui::awin);
    // Which lines head a submenu: the entry after them is a level deeper.
    lua_createtable(L, w.anz, 0);
    for (std::size_t i = 0; i < w.A.size(); ++i) {
      lua_pushboolean(L, w.M[w.A[i].p + 1].dir > w.M[w.n].dir);
      lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    const console::WINCOL& c = console::wind[w.w];
    // The columns strictly between the left and right edges: edges at 10 and 40 leave 29.
    lua_pushinteger(L, std::max(0, c.r - c.l - 1));  // a longer text is cut to this
    return 6;
  }

  static int count(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(self(L).heard_.size()));
    return 1;
  }

  // Events count from 1 as Lua tables do. An index outside the list gives no values, which the
  // plan sees as nil.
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
    // The name is checked before any text is built, since raise() leaves without running
    // destructors.
    if (!whole && !window_number(lua_tostring(L, 1), nr)) {
      lua_pushfstring(L, "screen: no window %s (EMPFANG, SENDEN, MELDUNG, MENUE)",
                      lua_tostring(L, 1));
      return raise(L);
    }
    // For the whole screen nr is still 0 and this entry goes unused.
    const console::WINCOL& c = console::wind[nr];
    const std::string text = whole ? screen_text(1, 1, platform::kColumns, platform::video().rows)
                                   : screen_text(c.l, c.t, c.r, c.b);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
  }

  static int step_begin(lua_State* L) {
    Runner& r = self(L);
    r.in_step_ = true;
    r.step_start_ = r.elapsed();
    // Events from this index on belong to the step; step_end() and abort() copy their journal
    // lines from here.
    r.step_heard_ = r.heard_.size();
    const char* name = luaL_checkstring(L, 1);
    // The result is entered at the start, not at the end, so that abort() can complete a step that
    // was cut short.
    r.steps_.emplace_back();
    r.steps_.back().name = name;
    return 0;
  }

  // A failure ends the step; anything else thrown is handed back to be
  // thrown on (an error in the plan, or the run ended).
  static int step_end(lua_State* L) {
    Runner& r = self(L);
    r.in_step_ = false;
    StepResult& s = r.steps_.back();
    s.seconds = static_cast<double>(r.elapsed() - r.step_start_) / 1000.0;
    for (std::size_t i = r.step_heard_; i < r.heard_.size(); ++i) {
      s.journal.push_back(r.heard_[i].journal);
    }
    const bool ok = lua_toboolean(L, 1);
    if (!ok) {
      if (lua_istable(L, 2) && lua_getfield(L, 2, "failure") == LUA_TSTRING) {
        s.message = lua_tostring(L, -1);
      } else {
        r.steps_.pop_back();  // not run to its end
        lua_settop(L, 2);
        return 1;
      }
    }
    s.passed = ok;
    r.verdict(s, true);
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
    f.count = static_cast<int>(luaL_optinteger(L, 2, 1));
    f.ms = static_cast<int>(luaL_optinteger(L, 3, 0));
    f.at = static_cast<int>(luaL_optinteger(L, 4, 1));
    const int port = static_cast<int>(luaL_optinteger(L, 5, 0));
    const int com = port ? port : serial::comact;
    FaultLine* line = r.hooks_.fault_line ? r.hooks_.fault_line(com) : nullptr;
    if (!line) {
      lua_pushfstring(L, "fault: COM%d has no line that can make faults", com);
      return raise(L);
    }
    line->arm(f);
    return 0;
  }

  static int timing(lua_State* L) {
    Runner& r = self(L);
    const int port = static_cast<int>(luaL_optinteger(L, 1, 0));
    const int com = port ? port : serial::comact;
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
  static const luaL_Reg kApi[] = {
      {"error", Api::error},       {"now", Api::now},       {"yield", Api::yield},
      {"keys", Api::keys},         {"out", Api::out},       {"menu", Api::menu},
      {"count", Api::count},       {"event", Api::event},   {"mark", Api::mark},
      {"set_mark", Api::set_mark}, {"screen", Api::screen}, {"step_begin", Api::step_begin},
      {"step_end", Api::step_end}, {"fault", Api::fault},   {"timing", Api::timing},
      {nullptr, nullptr}};
  if (luaL_loadbuffer(L_, kPrelude, std::strlen(kPrelude), "=prelude") != LUA_OK) {
    throw std::logic_error(lua_tostring(L_, -1));
  }
  luaL_newlib(L_, kApi);
  if (lua_pcall(L_, 1, 0, 0) != LUA_OK) throw std::logic_error(lua_tostring(L_, -1));
  platform::events::listen(this);
}

Runner::~Runner() {
  platform::events::unlisten(this);
  lua_close(L_);
}

// The path also becomes the plan's name, which error messages and the report show.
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
  // The "@" tells Lua that the name is a file's, so messages begin with name and line; where()
  // compares against the same form.
  const std::string chunk = "@" + name;
  // Text only: a compiled chunk is refused.
  if (luaL_loadbufferx(L_, text.data(), text.size(), chunk.c_str(), "t") != LUA_OK) {
    error = lua_tostring(L_, -1);
    lua_pop(L_, 1);
    return false;
  }
  co_ = lua_newthread(L_);
  // The hook runs every 1000 instructions and is set on the thread because that is where the plan
  // runs.
  lua_sethook(co_, yield_on_shutdown, LUA_MASKCOUNT, 1000);
  // The stack holds the chunk and above it the thread. The chunk is copied to the thread, the
  // thread goes into the registry so that the garbage collector keeps it, and the original chunk
  // is popped.
  lua_pushvalue(L_, -2);
  lua_xmove(L_, co_, 1);  // the chunk, to be run by the thread
  lua_setfield(L_, LUA_REGISTRYINDEX, "plan thread");
  lua_pop(L_, 1);
  state_ = State::kLoaded;
  return true;
}

// Either argument may be null. The wrappers keep plain pointers to them and to this runner, so all
// of these must outlive their use.
void Runner::wire(platform::KeySource* keys, platform::Idler* idler) {
  keys_ = std::make_unique<Keys>(*this, keys);
  idler_ = std::make_unique<Idle>(*this, idler);
}

platform::KeySource* Runner::keys() { return keys_.get(); }
platform::Idler* Runner::idler() { return idler_.get(); }

// 0 until the plan is first resumed, so time spent before that does not count.
std::int64_t Runner::elapsed() const { return start_ms_ < 0 ? 0 : hooks_.now_ms() - start_ms_; }

double Runner::seconds() const { return static_cast<double>(elapsed()) / 1000.0; }

// Decides at every station wait whether the plan goes on.
void Runner::at_wait(bool idle) {
  // resuming_ keeps a wait reached from within the plan's own run from resuming it a second time.
  // A plan not loaded or already done is left alone.
  if (resuming_ || (state_ != State::kLoaded && state_ != State::kYielded)) return;
  // The station must take all queued keys before the plan sees their effect.
  if (queue_head_ < queue_.size()) return;
  if (state_ == State::kYielded) {
    // A suspended plan is due when its last key was taken, the station is idle, something new was
    // heard (seen_ 12, now 13) or its time is up. A freshly loaded plan skips this test and starts
    // at the first wait.
    const bool due =
        keys_taken_ || idle || heard_.size() != seen_ || (deadline_ >= 0 && elapsed() >= deadline_);
    if (!due) return;
  }
  resume();
}

bool Runner::next_key(int& code) {
  if (queue_head_ >= queue_.size()) return false;
  code = queue_[queue_head_++];
  // The flag is set as the last key is handed over, so the plan resumes at the next wait, after
  // the station has had that key.
  if (queue_head_ == queue_.size()) {
    queue_.clear();
    queue_head_ = 0;
    keys_taken_ = true;
  }
  return true;
}

void Runner::resume() {
  if (start_ms_ < 0) start_ms_ = hooks_.now_ms();
  resuming_ = true;
  keys_taken_ = false;
  seen_ = heard_.size();
  int results = 0;
  const int rc = lua_resume(co_, L_, 0, &results);
  resuming_ = false;
  if (rc == LUA_YIELD) {
    lua_pop(co_, results);
    state_ = State::kYielded;
    return;
  }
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
      const char* msg = lua_tostring(co_, -1);
      error_ = msg ? msg : "error";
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
  // Set first, so that waits and events arriving from now on are ignored.
  state_ = State::kDone;
  // Keys the station has not taken yet are dropped and do not reach it after the end.
  queue_.clear();
  queue_head_ = 0;
  // With a plan error no totals are printed; the error text is left for error() to give.
  if (error_.empty()) {
    if (!aborted_.empty()) hooks_.out("aborted: " + aborted_);
    int passed = 0, failed = 0;
    for (const StepResult& s : steps_) (s.passed ? passed : failed)++;
    hooks_.out(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
  }
  if (on_done) on_done();
}

// A plan error outranks an abort, and an abort outranks failed steps. A plan without any step that
// runs to its end passes.
Status Runner::status() const {
  if (!error_.empty()) return Status::kCannotRun;
  if (!aborted_.empty()) return Status::kFailed;
  for (const StepResult& s : steps_) {
    if (!s.passed) return Status::kFailed;
  }
  return Status::kPassed;
}

void Runner::heard(const platform::events::Event& event) {
  // What the station waits for is the status row's; a plan waits on what happened.
  if (state_ == State::kDone || event.kind == Kind::kWaiting) return;
  Heard h;
  h.ms = elapsed();
  h.kind = event.kind;
  h.port = event.port;
  // Fault texts are kept byte for byte; the others go through the conversion to UTF-8, which the
  // plan's patterns then match.
  h.text = event.kind == Kind::kFault ? std::string(event.text) : utf8(event.text);
  h.code = event.code;
  h.meaning = utf8(event.meaning);
  h.journal = record::event_line(record::Format::kText, h.ms, event);
  // The report puts its own newline after each line.
  if (!h.journal.empty() && h.journal.back() == '\n') h.journal.pop_back();
  // Entries are added at the end and stay in place, so the cursor, the step's start and the
  // indexes kept by the prelude remain valid.
  heard_.push_back(std::move(h));
}

}  // namespace plan
