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

// A text line's kind and what followed it, in UTF-8 and without the time
// and the port: lsv2-sent "0018" -> 0 acknowledged
std::string event_words(const platform::events::Event& e);
// Each line ends in "\n".
std::string start_line(Format format, const Start& start);
std::string event_line(Format format, std::int64_t ms, const platform::events::Event& e);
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
};

}  // namespace record
