// The verdicts of a run: a step's as the run goes, the run's at its end,
// and the run as a JUnit report.
#include "plan/report.h"

#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <lua.hpp>
#include <sstream>
#include <string>

#include "plan/internal.h"

namespace plan {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// Three decimals and no unit, for the report's time attributes: 1.5 becomes "1.500".
// seconds_text() below makes the form shown to people, "1.50 s".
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
  // Level 0 is the innermost function. An error does not unwind a coroutine's stack, so the frames
  // are still there to walk outward. C functions have no current line and are passed over, as are
  // Lua chunks loaded under another name.
  for (int level = 0; lua_getstack(co, level, &ar); ++level) {
    lua_getinfo(co, "Sl", &ar);
    if (ar.currentline > 0 && source == ar.source) {
      return name + ":" + std::to_string(ar.currentline) + ": ";
    }
  }
  return name + ": ";
}

}  // namespace

// The plan returned (LUA_OK) or raised an error outside any step.
void Runner::ended(int rc) {
  // A reason already held in halt_ outranks the error object. abort() calls finish() itself, so
  // falling through would end the run twice.
  if (rc != LUA_OK && !halt_.empty()) {
    abort(halt_);
    return;
  }
  if (rc != LUA_OK) {
    std::string why;
    // Each test looks at the top of the stack again, so text_field() must leave the stack as it
    // found it. An object with both fields counts as an abort.
    if (text_field(co_, -1, "abort", why)) {
      aborted_ = why;
    } else if (text_field(co_, -1, "failure", why)) {
      // Goes into aborted_, not error_, so status() gives kFailed rather than kCannotRun.
      aborted_ = "a check outside a step failed: " + why;
    } else if (lua_type(co_, -1) == LUA_TSTRING || lua_type(co_, -1) == LUA_TNUMBER) {
      // Lua puts the place only before a text: a number raised gets it here.
      const std::string at = lua_type(co_, -1) == LUA_TSTRING ? "" : plan_line(co_, name_);
      // lua_tolstring() turns a number on the stack into a string in place, so the type had to be
      // asked before this. The size keeps a message with NUL bytes whole.
      std::size_t size = 0;
      const char* msg = lua_tolstring(co_, -1, &size);
      error_ = at + std::string(msg, size);
    } else {
      error_ = name_ + ": an error object that is not a text";
    }
  }
  finish();
}

// Ends the run from outside the plan's own flow. The step still open is the last in steps_; it is
// failed and shown before the run's closing lines. Once the run is done, a further call changes
// nothing.
void Runner::abort(const std::string& why) {
  if (state_ == State::kDone) return;
  if (in_step_ && !steps_.empty()) {
    StepResult& s = steps_.back();
    s.verdict = Verdict::kFailed;
    s.message = "the run ended: " + why;
    end_step(s);
    verdict(s, true);
  }
  // Set before finish(), which gives it as the reason for the steps not reached and prints it.
  aborted_ = why;
  finish();
}

// A step's verdict as the run's output shows it: its line, then why it
// failed, a line at a time.
void Runner::verdict(const StepResult& s, bool timed) {
  // Indexed by the verdict's numeric value, so the order must follow the enum: passed first,
  // skipped last, failed and error between. The words are padded to one width so that the names
  // line up.
  static constexpr const char* kWords[] = {"PASS  ", "FAIL  ", "FAIL  ", "SKIP  "};
  std::string line = kWords[static_cast<int>(s.verdict)] + s.name;
  if (timed) line += "  " + seconds_text(s.seconds);
  hooks_.out(line);
  if (s.verdict == Verdict::kFailed || s.verdict == Verdict::kError) {
    // Only the first line gets the "error: " mark, which tells an error from a failure where both
    // say FAIL. A skipped step's message is not printed here; it shows in the report.
    std::istringstream lines((s.verdict == Verdict::kError ? "error: " : "") + s.message);
    for (std::string l; std::getline(lines, l);) hooks_.out("      " + l);
  }
}

void Runner::finish() {
  // Set before anything is printed or called, so that an abort() coming from a hook or from
  // on_done returns at once.
  state_ = State::kDone;
  queue_.clear();
  queue_head_ = 0;
  // The steps the run did not reach, as they were named before it ran, if
  // it went the way they were named.
  const std::string why = !error_.empty() ? error_ : aborted_;
  // The steps that ran must be a true prefix of the declared ones. With A, B, C declared and only
  // A run, B and C are added as skipped; had the first step been X, nothing could be said of the
  // rest and none is added.
  bool same = declared_.size() > steps_.size();
  for (std::size_t i = 0; same && i < steps_.size(); ++i) same = steps_[i].name == declared_[i];
  // The start index is taken once, before the loop makes steps_ grow. Without a reason, as when
  // the plan simply returned, no step is added.
  for (std::size_t i = steps_.size(); same && !why.empty() && i < declared_.size(); ++i) {
    StepResult s;
    s.name = declared_[i];
    s.verdict = Verdict::kSkipped;
    s.message = "not reached: " + why.substr(0, why.find('\n'));
    verdict(s, false);
    steps_.push_back(std::move(s));
  }
  if (!aborted_.empty()) hooks_.out("aborted: " + aborted_);
  // Counted after the skipped steps were added. Errors join the failures here: 2 failed and 1
  // error print as "3 failed".
  const Counts n = counts(*this);
  hooks_.out(std::to_string(n.passed) + " passed, " + std::to_string(n.failed + n.errors) +
             " failed, " + std::to_string(n.skipped) + " skipped");
  if (on_done) on_done();
}

// The order matters: an error outranks an abort, and an abort fails the run even if every step
// passed. Skipped steps alone do not fail it.
Status Runner::status() const {
  if (!error_.empty()) return Status::kCannotRun;
  if (!aborted_.empty()) return Status::kFailed;
  for (const StepResult& s : steps_) {
    if (s.verdict == Verdict::kFailed || s.verdict == Verdict::kError) return Status::kFailed;
  }
  return Status::kPassed;
}

Counts counts(const Runner& runner) {
  Counts n;
  for (const StepResult& s : runner.steps()) {
    switch (s.verdict) {
      case Verdict::kPassed:
        ++n.passed;
        break;
      case Verdict::kFailed:
        ++n.failed;
        break;
      case Verdict::kError:
        ++n.errors;
        break;
      case Verdict::kSkipped:
        ++n.skipped;
        break;
    }
  }
  return n;
}

std::string xml_text(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // The lead byte gives the length of the sequence; 0 marks a byte that cannot start one, such
    // as a stray continuation byte.
    std::size_t n = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
    // The lead byte's payload bits, to which the loop adds six per continuation byte. For C3 BC:
    // 0x03, then 0x03 << 6 | 0x3C = 0xFC.
    std::uint32_t c = n == 1 ? b : n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
    // The length is checked before the loop reads on, so a sequence cut off at the end is never
    // read past the end.
    bool ok = n != 0 && i + n <= bytes.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto cont = static_cast<unsigned char>(bytes[i + k]);
      ok = (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3Fu);
    }
    // Shortest form only, and only the characters XML allows.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF would decode to 0x2F, below the 0x80 that two bytes must reach, so it is refused.
    // Surrogates, U+FFFE and U+FFFF fall between the ranges.
    ok = ok && c >= kLeast[n] &&
         (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
          (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF));
    if (ok) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      // What follows a bad lead byte is tried afresh: E2 28 gives U+FFFD and then "(".
      ++i;  // a byte at a time, as a decoder that replaces does
    }
  }
  return out;
}

namespace {

// How the run ended, when not at the plan's end.
std::string ending(const Runner& runner) {
  // Same precedence as status(). Empty means the plan reached its end, which junit_xml() relies
  // on.
  if (!runner.error().empty()) return "cannot run: " + runner.error();
  if (!runner.aborted().empty()) return "aborted: " + runner.aborted();
  return "";
}

void text_element(tinyxml2::XMLPrinter& xml, const char* element, const std::string& text) {
  xml.OpenElement(element);
  // xml_text() leaves no NUL, so c_str() does not cut the text short. Escaping markup characters
  // is left to the printer.
  xml.PushText(xml_text(text).c_str());
  xml.CloseElement();
}

void counts_attributes(tinyxml2::XMLPrinter& xml, const Counts& n, const std::string& time) {
  // The printer takes attributes only right after OpenElement(), before any text or child. The
  // total includes skipped steps.
  xml.PushAttribute("tests", n.passed + n.failed + n.errors + n.skipped);
  xml.PushAttribute("failures", n.failed);
  xml.PushAttribute("errors", n.errors);
  xml.PushAttribute("skipped", n.skipped);
  xml.PushAttribute("time", time.c_str());
}

void property(tinyxml2::XMLPrinter& xml, const char* name, const std::string& value) {
  xml.OpenElement("property");
  xml.PushAttribute("name", name);
  xml.PushAttribute("value", xml_text(value).c_str());
  xml.CloseElement();
}

}  // namespace

std::string junit_xml(const Runner& runner) {
  const Counts n = counts(runner);
  // The plan's file name without folder and extension: "plans/login.lua" gives "login". It serves
  // as each testcase's classname too.
  const std::string suite = xml_text(std::filesystem::path(runner.name()).stem().string());
  const std::string time = seconds(runner.seconds());
  const std::string ended = ending(runner);

  tinyxml2::XMLPrinter xml;
  xml.PushHeader(false, true);
  xml.OpenElement("testsuites");
  counts_attributes(xml, n, time);
  xml.OpenElement("testsuite");
  xml.PushAttribute("name", suite.c_str());
  counts_attributes(xml, n, time);
  xml.OpenElement("properties");
  property(xml, "plan", runner.name());
  property(xml, "ended", ended.empty() ? "at the plan's end" : ended.substr(0, ended.find('\n')));
  property(xml, "exit-status", std::to_string(static_cast<int>(runner.status())));
  xml.CloseElement();
  for (const StepResult& s : runner.steps()) {
    xml.OpenElement("testcase");
    xml.PushAttribute("name", xml_text(s.name).c_str());
    xml.PushAttribute("classname", suite.c_str());
    xml.PushAttribute("time", seconds(s.seconds).c_str());
    // Cut before cleaning, which is harmless: a newline byte is never part of a longer UTF-8
    // sequence.
    const std::string first = xml_text(s.message.substr(0, s.message.find('\n')));
    if (s.verdict == Verdict::kSkipped) {
      xml.OpenElement("skipped");
      xml.PushAttribute("message", first.c_str());
      xml.CloseElement();
    } else if (s.verdict != Verdict::kPassed) {
      // Here an error and a failure stay apart, unlike in the run's printed totals. The attribute
      // holds the first line, the element's text the whole message.
      xml.OpenElement(s.verdict == Verdict::kError ? "error" : "failure");
      xml.PushAttribute("message", first.c_str());
      xml.PushText(xml_text(s.message).c_str());
      xml.CloseElement();
    }
    if (!s.output.empty()) text_element(xml, "system-out", joined(s.output));
    xml.CloseElement();
  }
  if (!runner.output().empty()) text_element(xml, "system-out", joined(runner.output()));
  if (!ended.empty()) text_element(xml, "system-err", ended + "\n");
  xml.CloseElement();
  xml.CloseElement();
  // CStr() points into the printer's own buffer; the returned string copies it before the printer
  // goes.
  return xml.CStr();
}

namespace {

// Where the report goes: a link's target, so that the link stays.
std::string target(const std::string& path) {
  std::error_code ec;
  // rename() would replace the link itself, not what it points to. A path where nothing is yet
  // also comes back unchanged.
  if (!std::filesystem::is_symlink(path, ec)) return path;
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : real.string();
}

std::string folder_of(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

// A new file beside `path` (its name begins with a dot), open for writing.
int beside(const std::string& path, std::string& made) {
  // The same folder keeps both names on one file system, which rename() needs. "report.xml" gives
  // "./.report.xml." and six characters that mkstemp() writes into the string in place, so `made`
  // holds the real name afterwards.
  made = folder_of(path) + "/." + std::filesystem::path(path).filename().string() + ".XXXXXX";
  return ::mkstemp(made.data());
}

}  // namespace

bool write_junit(const std::string& path, const Runner& runner, std::string& error) {
  const std::string text = junit_xml(runner);
  const std::string to = target(path);
  std::string made;
  const int fd = beside(to, made);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // As a file made by open() would be: what the umask leaves of rw for all.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // mkstemp() makes the file for its owner only, and fchmod() does not apply the umask, so it is
  // taken off by hand: 022 leaves 0644. The mask can only be read by setting it, hence the two
  // calls above.
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
  // write() may take only part of the text, so the loop goes on from what was done. An interrupted
  // call is repeated.
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave the path naming an
  // incomplete file.
  ok = ok && ::fsync(fd) == 0;
  // close() may change errno, so the value left by a failed write or fsync() is kept first.
  const int saved = errno;
  // close() stands first so that it runs even after a failure.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(made.c_str(), to.c_str()) == 0) return true;
  error = path + ": " + std::strerror(ok ? errno : saved);
  ::unlink(made.c_str());
  return false;
}

bool report_writable(const std::string& path, std::string& error) {
  if (path == "-") {
    error =
        "- (standard output): the report is written whole to a file that then takes its "
        "place, which standard output cannot be";
    return false;
  }
  const std::string to = target(path);
  struct stat st {};
  // A rename would put a regular file in place of a FIFO, socket or device. A failing stat() is no
  // error here: the file may not exist yet, and a missing folder shows when the trial file is
  // made.
  if (::stat(to.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    const char* what = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a device";
    error = path + ": " + what + ", not a regular file (the report is written whole to a new " +
            "file that then takes its place)";
    return false;
  }
  // Tries the very step write_junit() begins with. What counts is the right to make files in the
  // folder, not to write to an existing report.
  std::string made;
  const int fd = beside(to, made);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(made.c_str());
  return true;
}

}  // namespace plan
