// A capture of a serial line as text: one line per run of bytes in one
// direction, with the milliseconds since the capture began (monotonic), the
// direction (RX received, TX sent), the bytes in hexadecimal and as text:
//
//       1234 COM2 TX 05  |.|
//       1236 COM2 RX 10 30  |.0|
//
// A run ends when the direction (or the port) changes, the line has been
// quiet for kRunGapMs, or it holds kRunMaxBytes or has lasted kRunMaxMs, so
// that a stream without pauses still reaches the file line by line. Lines
// go through a FileWriter: capturing never holds up the line, and what a
// stalled file cannot take is dropped and noted in a comment line.
//
// The same runs can go into a pcapng file instead (capture/pcapng.h): an
// interface per port, written before its first packet and again when the
// port's description (its rate and format) changes, a packet per run with
// its direction and its start in microseconds of the wall clock, and notes
// on a port (what an exchange came to) as comments on the packet that holds
// its last byte, or on an empty packet when that one is written already.
// A packet is not cut at kRunMaxBytes: a block sent without a pause stays
// whole.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capture/file_writer.h"

namespace capture {

enum class Direction { Received, Sent };

enum class Format { kText, kPcapng };
// "text" or "pcapng"; false for anything else.
bool parse_format(std::string_view word, Format& format);

// One line of the file, its newline included.
std::string format_run(std::int64_t ms, std::string_view label, Direction direction,
                       const std::vector<std::uint8_t>& bytes);

// One run of a capture file as read back.
struct Run {
  std::int64_t ms = 0;
  std::string label;  // the port, or empty
  Direction direction = Direction::Received;
  std::vector<std::uint8_t> bytes;
};

// The runs of a capture file's text, in order; comment lines ("#") and
// blank lines are passed over. False with `error` naming the first line that
// is not a run ("line 3: ...").
bool parse_capture(std::string_view text, std::vector<Run>& runs, std::string& error);

// The family of records a port speaks from a point of the capture on: a
// comment line "# COM2 family KAV", which nothing on the line says (MIRAX
// and KAV records carry no mark of their own).
struct FamilyNote {
  std::size_t before_run = 0;  // the number of runs read before it
  std::string label, family;
};
std::string family_note_line(std::string_view label, std::string_view family);
// The same with the family notes found among the comments.
bool parse_capture(std::string_view text, std::vector<Run>& runs, std::vector<FamilyNote>& notes,
                   std::string& error);

// The runs of a capture file read from its descriptor as they are wanted,
// as parse_capture() reads them: what is kept is the file's longest line,
// not the file.
class RunReader {
 public:
  explicit RunReader(int fd) : fd_(fd) {}  // the descriptor stays the caller's
  // The next run. False at the end of the file, and (with `error` set) at a
  // line that is not a run or a read that failed.
  bool next(Run& run, std::string& error);
  // Back to the start of the file.
  void rewind();

 private:
  int fd_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t searched_ = 0;  // bytes from pos_ on known to hold no newline
  bool end_ = false;
  std::uint64_t number_ = 0;
};

class Capture {
  struct Key {
    explicit Key() = default;
  };

 public:
  static constexpr std::int64_t kRunGapMs = 100;
  static constexpr std::size_t kRunMaxBytes = 64;
  static constexpr std::int64_t kRunMaxMs = 1000;
  static constexpr std::size_t kPacketMaxBytes = 4096;
  using WallClock = std::function<std::int64_t()>;  // microseconds since the epoch
  static std::int64_t wall_us();

  // Opens the file as FileWriter::open does; null with `error` saying why.
  // Timestamps count from `origin_ms`, a reading of the caller's monotonic
  // clock; a pcapng file's are read from `wall` when a run begins, and its
  // section names `application`.
  static std::unique_ptr<Capture> open(const std::string& path, std::int64_t origin_ms,
                                       std::string& error, Format format = Format::kText,
                                       std::string_view application = {}, WallClock wall = wall_us);
  Capture(Key, std::unique_ptr<FileWriter> file, std::int64_t origin_ms, Format format,
          WallClock wall)
      : file_(std::move(file)), origin_(origin_ms), format_(format), wall_(std::move(wall)) {}
  ~Capture();  // ends the open run and writes what the file takes
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // A byte on the line; `label` names the port ("COM2"), or is empty.
  void record(std::string_view label, Direction direction, std::uint8_t byte, std::int64_t now_ms);
  // The program is idle: ends a run that has been quiet long enough and
  // writes the finished lines. Returns the milliseconds until it wants to be
  // called again (the open run ends, or the file may take what it left
  // over), or -1.
  int idle(std::int64_t now_ms);

  // What the port `label` is ("9600 baud 8N2"), for a pcapng interface's
  // description; a text capture has no place for it.
  void describe(std::string_view label, std::string_view description);
  // A note on the port's last bytes, a comment in a pcapng file; a text
  // capture has no place for it either.
  void comment(std::string_view label, std::string_view text);
  // The family of records the port speaks from now on: a family note line in
  // a text capture (a pcapng file's reader tells records by their shape).
  void family(std::string_view label, std::string_view family);

 private:
  struct Port {
    std::string label, description;
    std::int64_t interface = -1;  // not written (again) yet
  };
  Port& port(std::string_view label);
  void end_run();
  // A packet of `bytes` (perhaps none) on the port, after its interface if
  // that is still to be written.
  void write_packet(Port& port, std::int64_t micros, Direction direction,
                    const std::vector<std::uint8_t>& bytes,
                    const std::vector<std::string>& comments);
  std::string drop_note(std::uint64_t bytes) const;

  std::unique_ptr<FileWriter> file_;
  std::int64_t origin_;
  Format format_;
  WallClock wall_;
  bool open_run_ = false;
  std::string label_;
  Direction direction_ = Direction::Received;
  std::int64_t start_ = 0, last_ = 0, start_us_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::string> comments_;  // on the open run
  std::vector<Port> ports_;
  std::int64_t interfaces_ = 0;  // written to the file so far
};

}  // namespace capture
