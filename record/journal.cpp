/*
 * Turns the station's events into journal lines, as text or as JSON Lines, and hands each finished
 * line to a write function. An event comes in through heard(), which stamps it with the
 * milliseconds since construction, adjusts a copy, counts it if it ends an exchange, looks up what
 * its message means and formats it. The counts gathered on the way are written by end(), after
 * which further events are ignored. Screen and line bytes are converted from code page 437, while
 * host text is checked as UTF-8 instead, so the two must not be mixed up.
 */
#include "record/journal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "describe/block.h"
#include "describe/kav.h"
#include "describe/mirax.h"
#include "platform/cp437.h"
#include "serial/link.h"
#include "station/family.h"

namespace record {
namespace {

using platform::events::Event;
using platform::events::Kind;

// Kinds whose code means something.
bool has_code(Kind kind) {
  // For the other kinds json_event writes null, so that a reader can tell "no code" from a result
  // of 0.
  return kind == Kind::kLsv2Sent || kind == Kind::kLsv2Received || kind == Kind::kRecordReceived ||
         kind == Kind::kPort || kind == Kind::kModem;
}

// Writes `c` at `p` (code page 437 needs at most three bytes); returns the end.
char* put_code_point(char* p, char32_t c) {
  // The caller provides the room, and there is no four-byte form. U+00E9 gives C3 A9: 0xE9 >> 6 is
  // 3, and the low six bits are 0x29. U+2500 takes the last branch and gives E2 94 80.
  if (c < 0x80) {
    *p++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *p++ = static_cast<char>(0xC0 | (c >> 6));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *p++ = static_cast<char>(0xE0 | (c >> 12));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return p;
}

// Length of the UTF-8 character `s` begins with, 0 where it is not one
// (a stray continuation, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t utf8_length(std::string_view s) {
  // Reads the first byte unchecked, so `s` must not be empty.
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  if (b0 < 0x80) return 1;
  std::size_t n = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;  // the second byte's range
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    // Below A0 the value would fit two bytes (overlong); the ED case keeps out the surrogates
    // U+D800 to U+DFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    // Below 90 the value would fit three bytes; after F4, anything above 8F would pass U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A character cut off by the end of the text counts as invalid and is not read past the end.
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
  }
  return n;
}

// What a text line begins with: "%8lld  %-4s  %-15s  " of the time, the
// port ("COM2", "-") and the kind, put together without a formatted print.
void append_head(std::string& line, std::int64_t ms, int port, std::string_view kind) {
  // Large enough for the longest case: 20 characters of a 64-bit time, 8 for the port and 17 for
  // the kind. Times of 8 digits or more get no padding and push the columns to the right.
  char head[64];
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, ms);
  const auto n = static_cast<std::size_t>(end - digits);
  const std::size_t pad = n < 8 ? 8 - n : 0;
  std::memset(head, ' ', pad);
  std::memcpy(head + pad, digits, n);
  char* p = head + pad + n;
  // Two blanks, a port field four wide, two blanks. Port 2 overwrites columns 2 to 5, which gives
  // "  COM2  "; a port outside 1 to 4 leaves the dash.
  std::memcpy(p, "  -     ", 8);
  if (port >= 1 && port <= 4) {
    std::memcpy(p + 2, "COM", 3);
    p[5] = static_cast<char>('0' + port);
  }
  p += 8;
  // every kind's word fits 15
  std::memset(p, ' ', 17);
  // Cut at 15, so that two blanks remain before the text even for the longest word.
  std::memcpy(p, kind.data(), std::min<std::size_t>(kind.size(), 15));
  p += 17;
  line.append(head, static_cast<std::size_t>(p - head));
}

// An event's text: the screen's or the line's bytes, but a line's device
// as the host names it.
void append_text(std::string& out, const Event& e) {
  if (e.kind == Kind::kLine) {
    append_host_text(out, e.text);
  } else {
    append_utf8(out, e.text);
  }
}

std::string text_of(const Event& e) {
  std::string out;
  append_text(out, e);
  return out;
}

// Whatever a string holds, it goes out; nothing the outside gives throws.
std::string dumped(const nlohmann::ordered_json& j) {
  // The indent of -1 keeps the object on one line, as JSON Lines needs. With the library's default
  // handler dump would throw on invalid UTF-8, and a string such as the verdict gets here without
  // passing host_text.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

// What the message means, after what the event was.
void append_about(std::string& line, std::string_view about) {
  if (about.empty()) return;
  line += std::string_view(": ");
  append_host_text(line, about);
}

// What the event was, after the head.
void append_body(std::string& line, const Event& e, std::string_view about) {
  // Shared by the journal's text lines and event_words, so a change here also changes the notes
  // put into a line capture.
  switch (e.kind) {
    case Kind::kMessage:
      // A negative colour means the message has none; json_event tests it the same way.
      if (e.colour >= 0) {
        line += '[';
        line += colour_name(e.colour);
        line += std::string_view("] ");
      }
      append_utf8(line, e.text);
      break;
    case Kind::kLsv2Sent:
    case Kind::kLsv2Received: {
      line += '"';
      append_utf8(line, e.text);
      line += std::string_view("\" -> ");
      char code[16];
      const auto [end, ec] = std::to_chars(code, code + sizeof code, e.code);
      line.append(code, end);
      line += ' ';
      append_host_text(line, e.meaning);
      append_about(line, about);
      break;
    }
    case Kind::kRecordReceived:
      line += '"';
      append_utf8(line, e.text);
      line += '"';
      if (!e.meaning.empty()) {
        line += std::string_view(" -> ");
        append_host_text(line, e.meaning);
      }
      append_about(line, about);
      break;
    case Kind::kRecordSent:
      line += '"';
      append_utf8(line, e.text);
      line += '"';
      if (!e.meaning.empty()) {  // what the bytes showed of it, decoded offline
        line += std::string_view(" -> ");
        line += e.meaning;
      }
      append_about(line, about);
      break;
    case Kind::kPort:
    case Kind::kLine:
    case Kind::kFault:
    case Kind::kModem:
    case Kind::kWaiting:
      append_text(line, e);
      if (!e.meaning.empty()) {
        line += ' ';
        append_host_text(line, e.meaning);
      }
      break;
  }
}

void append_text_event(std::string& line, std::int64_t ms, const Event& e, std::string_view about) {
  // The buffer may already hold text, so the trimming below stops where this line begins. It
  // removes the kind's padding when the body is empty; blanks inside quoted text stay, because the
  // closing quote follows them.
  const std::size_t begin = line.size();
  append_head(line, ms, e.port, kind_word(e.kind));
  append_body(line, e, about);
  while (line.size() > begin && line.back() == ' ') line.pop_back();
  line += '\n';
}

std::string json_event(std::int64_t ms, const Event& e, std::string_view about) {
  // The ordered type keeps the keys in the order they are set. A key without a value is written as
  // null rather than left out, so the lines have the same shape for every kind.
  nlohmann::ordered_json j;
  j["time"] = ms;
  j["kind"] = kind_word(e.kind);
  // One arm is a JSON value, so nullptr in the other converts to JSON null; the lines below do the
  // same.
  j["port"] = e.port >= 1 && e.port <= 4 ? nlohmann::ordered_json(e.port) : nullptr;
  j["text"] = text_of(e);
  j["colour"] = e.colour >= 0 ? nlohmann::ordered_json(colour_name(e.colour)) : nullptr;
  j["code"] = has_code(e.kind) ? nlohmann::ordered_json(e.code) : nullptr;
  j["meaning"] = e.meaning.empty() ? nullptr : nlohmann::ordered_json(host_text(e.meaning));
  j["about"] = about.empty() ? nullptr : nlohmann::ordered_json(host_text(about));
  return dumped(j);
}

// The exchanges: what ends one, and so is counted at the end.
bool is_exchange(Kind kind) {
  return kind == Kind::kLsv2Sent || kind == Kind::kLsv2Received || kind == Kind::kRecordReceived;
}

}  // namespace

// These words are part of the journal's format. "record-received" has exactly the 15 characters
// append_head allows; a longer word would be cut in text lines but not in JSON.
std::string_view kind_word(Kind kind) {
  switch (kind) {
    case Kind::kMessage:
      return "message";
    case Kind::kLsv2Sent:
      return "lsv2-sent";
    case Kind::kLsv2Received:
      return "lsv2-received";
    case Kind::kRecordSent:
      return "record-sent";
    case Kind::kRecordReceived:
      return "record-received";
    case Kind::kPort:
      return "port";
    case Kind::kLine:
      return "line";
    case Kind::kFault:
      return "fault";
    case Kind::kModem:
      return "modem";
    case Kind::kWaiting:
      return "waiting";
  }
  // Reached only by a value outside the enumeration.
  return "event";
}

std::string message_meaning(const Event& e, std::string_view record_family) {
  if (e.text.empty()) return {};
  switch (e.kind) {
    case Kind::kLsv2Sent:
    case Kind::kLsv2Received:
      return describe::block_meaning(e.text);
    case Kind::kRecordSent:
    case Kind::kRecordReceived: {
      // The direction goes along with the text, since the describers take it into account as a
      // parameter of the record's meaning.
      const auto from =
          e.kind == Kind::kRecordSent ? describe::From::kStation : describe::From::kDevice;
      if (record_family == "MIRAX") return describe::mirax_meaning(e.text, from);
      if (record_family == "KAV") return describe::kav_meaning(e.text, from);
      // An empty meaning adds nothing to a text line and becomes null in JSON.
      return {};
    }
    case Kind::kMessage:
    case Kind::kPort:
    case Kind::kLine:
    case Kind::kFault:
    case Kind::kModem:
    case Kind::kWaiting:
      break;
  }
  return {};
}

std::string message_meaning(const Event& e) {
  if (e.kind != Kind::kRecordSent && e.kind != Kind::kRecordReceived) {
    return message_meaning(e, {});
  }
  // The protocol is read at the moment of the call, so this has to run while the event is being
  // handled, before the station changes its family. A protocol without a family gives an empty
  // name, which matches none above.
  const station::Family* family = station::protokoll_family(serial::protokoll);
  return message_meaning(e, family ? family->name : "");
}

std::string event_words(const Event& e, std::string_view about) {
  std::string words(kind_word(e.kind));
  words += ' ';
  append_body(words, e, about);
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

bool parse_format(std::string_view word, Format& format) {
  // `format` keeps its value when the word is not known.
  if (word == "text") {
    format = Format::kText;
    return true;
  }
  if (word == "jsonl") {
    format = Format::kJsonLines;
    return true;
  }
  return false;
}

std::string local_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char s[40];
  std::strftime(s, sizeof s, "%Y-%m-%dT%H:%M:%S", &tm);
  // Seconds east of UTC. The sign is printed from the offset itself, because the hours alone would
  // lose it: -1800 gives 30 minutes and "-00:30", and -12600 gives 210 minutes and "-03:30".
  const long offset = tm.tm_gmtoff;
  // Offsets lie within a day.
  const int minutes = static_cast<int>(((offset < 0 ? -offset : offset) / 60) % (24 * 60));
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return std::string(s) + zone;
}

std::string_view colour_name(int attr) {
  static constexpr std::string_view kNames[16] = {
      "black",     "blue",          "green",     "cyan",       "red",         "magenta",
      "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
      "light red", "light magenta", "yellow",    "white"};
  // The low four bits are the text colour; the mask drops the background and keeps the index
  // within the table. 0x1E gives 14, "yellow".
  return kNames[attr & 0x0F];
}

void append_utf8(std::string& out, std::string_view cp437) {
  // Room for the most it can take, given back after: one call for the
  // text rather than one per byte.
  const std::size_t at = out.size();
  out.resize(at + 3 * cp437.size());
  char* const start = out.data();
  char* p = start + at;
  for (char c : cp437) {
    const auto b = static_cast<std::uint8_t>(c);
    // Control bytes and 0x7F go through the table as well, since a PC screen shows glyphs for
    // them. A zero byte becomes a blank.
    if (b >= 0x20 && b < 0x7F) {
      *p++ = c;  // printable ASCII is itself in code page 437
    } else {
      p = put_code_point(p, b == 0 ? U' ' : platform::cp437_to_unicode(b));
    }
  }
  out.resize(static_cast<std::size_t>(p - start));
}

void append_host_text(std::string& out, std::string_view text) {
  // Each pass removes at least one byte, so the loop ends. A character cut short is replaced byte
  // by byte: E2 94 at the end of the text gives two U+FFFD.
  while (!text.empty()) {
    const std::size_t n = utf8_length(text);
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for the byte that is not UTF-8
      text.remove_prefix(1);
    } else {
      out.append(text.data(), n);
      text.remove_prefix(n);
    }
  }
}

std::string host_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_host_text(out, text);
  return out;
}

std::string utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  append_utf8(out, cp437);
  return out;
}

std::string start_line(Format format, const Start& start) {
  if (format == Format::kJsonLines) {
    nlohmann::ordered_json j;
    j["time"] = 0;
    j["kind"] = "start";
    j["version"] = host_text(start.version);
    j["started"] = local_time(start.started);
    nlohmann::ordered_json ports = nlohmann::ordered_json::array();
    for (const Start::Port& p : start.ports) {
      ports.push_back({{"port", p.com}, {"wiring", host_text(p.wiring)}, {"rate", start.rate}});
    }
    j["ports"] = ports;
    return dumped(j);
  }
  std::string line = "# pruefplatz " + host_text(start.version) + " journal, started " +
                     local_time(start.started) + ";";
  const char* sep = " ";
  for (const Start::Port& p : start.ports) {
    // The parentheses make "COM" and the number a std::string first; `sep` and a literal are both
    // pointers and could not be added. Two ports give " COM1 sim:garno at 9600 baud, COM2 none".
    line += sep + ("COM" + std::to_string(p.com)) + ' ' + host_text(p.wiring);
    if (p.wiring != "none") line += " at " + std::to_string(start.rate) + " baud";
    sep = ", ";
  }
  line += "; ms since the start, port, event, what it was\n";
  return line;
}

std::string event_line(Format format, std::int64_t ms, const Event& e, std::string_view about) {
  // Journal::heard calls the two formatters directly instead, to reuse its line buffer.
  if (format == Format::kJsonLines) return json_event(ms, e, about);
  std::string line;
  append_text_event(line, ms, e, about);
  return line;
}

std::string end_line(Format format, std::int64_t ms, std::string_view how,
                     const std::vector<Tally>& tallies, std::string_view verdict) {
  if (format == Format::kJsonLines) {
    nlohmann::ordered_json j;
    j["time"] = ms;
    j["kind"] = "end";
    j["text"] = host_text(how);
    nlohmann::ordered_json counts = nlohmann::ordered_json::array();
    for (const Tally& t : tallies) {
      counts.push_back({{"kind", kind_word(t.kind)},
                        {"code", t.code},
                        {"meaning", host_text(t.meaning)},
                        {"count", t.count}});
    }
    j["exchanges"] = counts;
    j["verdict"] = verdict.empty() ? nullptr : nlohmann::ordered_json(verdict);
    return dumped(j);
  }
  std::string line;
  // Port 0 shows as a dash, since the end belongs to no port. A whole line's text may read
  // "stopped; 2 x lsv2-sent 0 acknowledged; plan passed".
  append_head(line, ms, 0, "end");
  append_host_text(line, how);
  line += std::string_view("; ");
  if (tallies.empty()) line += std::string_view("no exchanges");
  const char* sep = "";
  for (const Tally& t : tallies) {
    line += sep;
    line += std::to_string(t.count) + " x " + std::string(kind_word(t.kind)) + ' ' +
            std::to_string(t.code) + ' ';
    append_host_text(line, t.meaning);
    sep = ", ";
  }
  if (!verdict.empty()) {
    line += std::string_view("; plan ");
    line += verdict;
  }
  line += '\n';
  return line;
}

std::string dropped_line(Format format, std::uint64_t bytes) {
  const std::string text = "journal: " + std::to_string(bytes) + " bytes dropped";
  if (format == Format::kText) return text + '\n';
  // Carries no time: this is called with nothing but the number of bytes lost.
  nlohmann::ordered_json j;
  j["kind"] = "dropped";
  j["bytes"] = bytes;
  j["text"] = text;
  return dumped(j);
}

// Members are initialised in the order they are declared, so clock_ has to stay declared before
// origin_, which calls it.
Journal::Journal(Format format, const Start& start, Write write, Clock clock)
    : format_(format), write_(std::move(write)), clock_(std::move(clock)), origin_(clock_()) {
  begin(start);
}

// The file is kept by reference and must outlive the journal. The drop note captures the format by
// value and not the journal, so it does not depend on the journal's lifetime.
Journal::Journal(Format format, const Start& start, capture::FileWriter& file, Clock clock)
    : format_(format),
      write_([&file](std::string_view line) { file.write(line); }),
      clock_(std::move(clock)),
      origin_(clock_()),
      file_(&file) {
  // Before the start line, which a stalled file may drop already.
  file.set_drop_note([format](std::uint64_t bytes) { return dropped_line(format, bytes); });
  begin(start);
}

void Journal::begin(const Start& start) {
  // Written before listening starts, so no event line can come ahead of it. If the write throws,
  // nothing has been registered yet, which matters because the destructor of a half-built journal
  // does not run.
  write_(start_line(format_, start));
  platform::events::listen(this);
}

int Journal::at_wait() {
  if (!file_) return -1;
  file_->flush();
  return file_->retry_ms();
}

// Does not write the last line; the owner calls end() for that beforehand.
Journal::~Journal() { platform::events::unlisten(this); }

void Journal::heard(const Event& heard) {
  // Waits are the status row's; the journal keeps what happened.
  if (heard.kind == Kind::kWaiting || ended_) return;
  const std::int64_t ms = clock_() - origin_;
  Event e = heard;
  // A message line is written on the port the station polls.
  if (e.kind == Kind::kMessage && e.port == 0) e.port = serial::comact;
  // Ports count from 1 and lost_ from 0, so this guards both uses of the array below.
  const bool on_port = e.port >= 1 && e.port <= 4;
  if (e.kind == Kind::kLine && on_port) {
    // A line event with another state clears the mark, so later exchanges go without the remark.
    lost_[e.port - 1] = e.line == platform::events::LineState::kLost ||
                        e.line == platform::events::LineState::kDropped;
  }
  if (is_exchange(e.kind)) {
    // Kind, code and words together make one tally. The search runs before "line lost" is added
    // below, so a result is counted under its own words whether or not the line was gone.
    auto t = std::find_if(tallies_.begin(), tallies_.end(), [&e](const Tally& t) {
      return t.kind == e.kind && t.code == e.code && t.meaning == e.meaning;
    });
    if (t == tallies_.end()) {
      tallies_.push_back({e.kind, e.code, std::string(e.meaning)});
      // push_back may move the elements, so the iterator is taken anew. New tallies go to the end,
      // which gives end_line the order of first appearance.
      t = tallies_.end() - 1;
    }
    ++t->count;
    // An exchange that ended with its line gone says so, where its own
    // words do not already.
    if (on_port && lost_[e.port - 1] && e.meaning.find("line lost") == std::string_view::npos) {
      // "no answer" becomes "no answer, line lost", and an empty meaning becomes "line lost". The
      // text is built in a member so that it lasts until the line is formatted.
      lost_meaning_.assign(e.meaning);
      lost_meaning_ += lost_meaning_.empty() ? "line lost" : ", line lost";
      e.meaning = lost_meaning_;
    }
  }
  const std::string about = message_meaning(e);
  if (format_ == Format::kJsonLines) {
    write_(json_event(ms, e, about));
    return;
  }
  // One buffer for every line.
  line_.clear();
  append_text_event(line_, ms, e, about);
  write_(line_);
}

void Journal::end(std::string_view how, std::string_view verdict) {
  if (ended_) return;
  // Set before the write, so that an event heard during it cannot add a line after the last one.
  ended_ = true;
  write_(end_line(format_, clock_() - origin_, how, tallies_, verdict));
}

}  // namespace record
