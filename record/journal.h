// The journal: a line for every event the station reports (what the
// message window showed, each exchange and its result, records, port and
// line changes), as text for people or as JSON Lines for tools, each with
// the milliseconds since the start. It only formats; where the lines go is
// the caller's (a writer that never holds the station up).
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/file_writer.h"
#include "platform/events.h"

namespace record {

enum class Format { kText, kJsonLines };

// Parses "text" or "jsonl"; false for anything else.
bool parse_format(std::string_view word, Format& format);

// What the first line says: the program, when it started, and each port's
// wiring with its rate at the start.
struct Start {
  std::string version;
  std::time_t started = 0;
  struct Port {
    int com;
    std::string wiring;  // as on the command line: "none", "sim:garno", ...
  };
  std::vector<Port> ports;
  unsigned rate = 9600;
};

// ISO 8601 in local time with the offset, e.g. 2026-12-25T05:10:03+01:00.
std::string local_time(std::time_t t);
// PC colour of an attribute's text, e.g. "red", "light cyan".
std::string_view colour_name(int attr);
// The kind of an event as the journal names it: "message", "lsv2-sent", ...
std::string_view kind_word(platform::events::Kind kind);
// Code page 437 as UTF-8, each byte the glyph the screen shows.
std::string utf8(std::string_view cp437);
// The same added to the end of `out`.
void append_utf8(std::string& out, std::string_view cp437);
// Text of the host (a path, an option's value) as valid UTF-8: each byte
// that is not part of a UTF-8 character becomes U+FFFD.
std::string host_text(std::string_view text);
void append_host_text(std::string& out, std::string_view text);

// What the text of an exchange or a record means, in the words of its
// family: "bon query". Empty where the event carries no message, or for a
// record of a family other than `record_family` ("MIRAX", "KAV") knows.
std::string message_meaning(const platform::events::Event& e, std::string_view record_family);
// The same, a record read in the family the station speaks now.
std::string message_meaning(const platform::events::Event& e);

// A text line's kind and what followed it, in UTF-8 and without the time
// and the port: lsv2-sent "0018" -> 0 acknowledged: bon query
std::string event_words(const platform::events::Event& e, std::string_view about = {});
// Each line ends in "\n". `about`: what the message means (message_meaning).
std::string start_line(Format format, const Start& start);
std::string event_line(Format format, std::int64_t ms, const platform::events::Event& e,
                       std::string_view about = {});

// How many exchanges ended one way: kind, result code and its words.
struct Tally {
  platform::events::Kind kind;
  int code = 0;
  std::string meaning;
  std::uint64_t count = 0;
};
// The last line: how the run ended, its exchanges by result in the order
// they first came, and a plan's verdict where there was one.
std::string end_line(Format format, std::int64_t ms, std::string_view how,
                     const std::vector<Tally>& tallies, std::string_view verdict = {});
// What the file could not take, where it was lost ("journal: N bytes
// dropped"; in JSON Lines an object of kind "dropped" that says so).
std::string dropped_line(Format format, std::uint64_t bytes);

// Listens from construction to destruction and writes a line per event.
class Journal : public platform::events::Listener {
 public:
  using Write = std::function<void(std::string_view line)>;
  using Clock = std::function<std::int64_t()>;  // milliseconds, any origin

  // Writes the start line at once; times count from now.
  Journal(Format format, const Start& start, Write write, Clock clock);
  // The same into a file that is never waited for; what the file drops is
  // noted in the journal's format.
  Journal(Format format, const Start& start, capture::FileWriter& file, Clock clock);
  ~Journal() override;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  void heard(const platform::events::Event& e) override;
  // Writes the last line (once; later calls are ignored).
  void end(std::string_view how, std::string_view verdict = {});
  // At each wait of the station: the file gets what it has not taken yet.
  // The milliseconds until that is worth trying again, -1 when all is out
  // (or there is no file).
  int at_wait();

 private:
  void begin(const Start& start);

  Format format_;
  Write write_;
  Clock clock_;
  std::int64_t origin_;
  std::string line_;
  capture::FileWriter* file_ = nullptr;
  std::vector<Tally> tallies_;
  bool lost_[4] = {};  // each port's line, lost and not back
  std::string lost_meaning_;
  bool ended_ = false;
};

}  // namespace record
