#include "capture/capture.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "capture/pcapng.h"
#include "platform/steady/steady.h"

namespace capture {

bool parse_format(std::string_view word, Format& format) {
  if (word == "text") {
    format = Format::kText;
    return true;
  }
  if (word == "pcapng") {
    format = Format::kPcapng;
    return true;
  }
  return false;
}

std::string format_run(std::int64_t ms, std::string_view label, Direction direction,
                       const std::vector<std::uint8_t>& bytes) {
  char head[64];
  std::snprintf(head, sizeof head, "%10lld ", static_cast<long long>(ms));
  std::string line = head;
  if (!label.empty()) {
    line += label;
    line += ' ';
  }
  line += direction == Direction::Received ? "RX" : "TX";
  for (const std::uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", b);
    line += hex;
  }
  line += "  |";
  for (const std::uint8_t b : bytes)
    line.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
  line += "|\n";
  return line;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The next word of `line` from `at` on, blanks skipped.
std::string_view word(std::string_view line, std::size_t& at) {
  while (at < line.size() && line[at] == ' ') ++at;
  const std::size_t start = at;
  while (at < line.size() && line[at] != ' ') ++at;
  return line.substr(start, at - start);
}

// "  1234 COM2 RX 10 30  |.0|", the label and the text being optional.
bool parse_run(std::string_view line, Run& run) {
  std::size_t at = 0;
  const std::string_view ms = word(line, at);
  if (ms.empty() || ms.size() > 18) return false;
  run.ms = 0;
  for (char c : ms) {
    if (c < '0' || c > '9') return false;
    run.ms = run.ms * 10 + (c - '0');
  }
  std::string_view dir = word(line, at);
  run.label.clear();
  if (dir != "RX" && dir != "TX") {
    run.label = dir;
    dir = word(line, at);
  }
  if (dir != "RX" && dir != "TX") return false;
  run.direction = dir == "RX" ? Direction::Received : Direction::Sent;
  run.bytes.clear();
  for (;;) {
    const std::size_t before = at;
    const std::string_view w = word(line, at);
    if (w.empty() || w[0] == '|') {
      at = before;
      break;
    }
    const int hi = w.size() == 2 ? hex_digit(w[0]) : -1, lo = w.size() == 2 ? hex_digit(w[1]) : -1;
    if (hi < 0 || lo < 0) return false;
    run.bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  // The bytes as text, between bars, say nothing more.
  while (at < line.size() && line[at] == ' ') ++at;
  if (at < line.size() && (line[at] != '|' || line.back() != '|' || line.size() - at < 2))
    return false;
  return !run.bytes.empty();
}

enum class LineIs { Run, Nothing, Bad };

// The `number`th line of a file, its newline taken off.
LineIs parse_line(std::string_view line, std::uint64_t number, Run& run, std::string& error) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos || line[first] == '#') return LineIs::Nothing;
  if (parse_run(line, run)) return LineIs::Run;
  error = "line " + std::to_string(number) + " is not a run of a capture: '" +
          std::string(line.substr(0, 60)) + "'";
  return LineIs::Bad;
}

// A comment "# COM2 family KAV", found before `runs` runs.
bool family_note(std::string_view line, std::size_t runs, FamilyNote& note) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos || line[first] != '#') return false;
  std::string_view rest = line.substr(first + 1);
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  const std::size_t space = rest.find(' ');
  constexpr std::string_view kWord = " family ";
  if (space == std::string_view::npos || rest.substr(space, kWord.size()) != kWord ||
      rest.size() <= space + kWord.size())
    return false;
  note = {runs, std::string(rest.substr(0, space)), std::string(rest.substr(space + kWord.size()))};
  return true;
}

}  // namespace

std::string family_note_line(std::string_view label, std::string_view family) {
  return "# " + std::string(label) + " family " + std::string(family) + "\n";
}

bool parse_capture(std::string_view text, std::vector<Run>& runs, std::string& error) {
  std::vector<FamilyNote> notes;
  return parse_capture(text, runs, notes, error);
}

bool parse_capture(std::string_view text, std::vector<Run>& runs, std::vector<FamilyNote>& notes,
                   std::string& error) {
  runs.clear();
  notes.clear();
  std::uint64_t number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (FamilyNote note; family_note(line, runs.size(), note)) {
      notes.push_back(std::move(note));
      ++number;
      continue;
    }
    Run run;
    switch (parse_line(line, ++number, run, error)) {
      case LineIs::Run:
        runs.push_back(std::move(run));
        break;
      case LineIs::Nothing:
        break;
      case LineIs::Bad:
        return false;
    }
  }
  return true;
}

bool RunReader::next(Run& run, std::string& error) {
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
    const auto begin = buf_.begin() + static_cast<std::ptrdiff_t>(pos_);
    const auto newline =
        std::find(begin + static_cast<std::ptrdiff_t>(searched_), buf_.end(), '\n');
    if (newline == buf_.end() && !end_) {
      // The start of a line to the front, and more behind it; a long line
      // is not searched again from its start.
      searched_ = buf_.size() - pos_;
      buf_.erase(buf_.begin(), begin);
      pos_ = 0;
      const std::size_t have = buf_.size();
      buf_.resize(have + kChunk);
      ssize_t n;
      do {
        n = ::read(fd_, buf_.data() + have, kChunk);
      } while (n < 0 && errno == EINTR);
      buf_.resize(have + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
      if (n < 0) {
        error = std::string("cannot read the capture: ") + std::strerror(errno);
        return false;
      }
      end_ = n == 0;
      continue;
    }
    if (begin == buf_.end()) return false;
    const std::string_view line(&*begin, static_cast<std::size_t>(newline - begin));
    pos_ += line.size() + (newline == buf_.end() ? 0 : 1);
    searched_ = 0;
    switch (parse_line(line, ++number_, run, error)) {
      case LineIs::Run:
        return true;
      case LineIs::Nothing:
        break;
      case LineIs::Bad:
        return false;
    }
  }
}

void RunReader::rewind() {
  ::lseek(fd_, 0, SEEK_SET);
  buf_.clear();
  pos_ = searched_ = 0;
  end_ = false;
  number_ = 0;
}

std::int64_t Capture::wall_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::unique_ptr<Capture> Capture::open(const std::string& path, std::int64_t origin_ms,
                                       std::string& error, Format format,
                                       std::string_view application, WallClock wall) {
  auto file = FileWriter::open(path, "capture", error);
  if (!file) return nullptr;
  auto capture =
      std::make_unique<Capture>(Key{}, std::move(file), origin_ms, format, std::move(wall));
  FileWriter& f = *capture->file_;
  if (format == Format::kPcapng) {
    f.set_drop_note([c = capture.get()](std::uint64_t bytes) { return c->drop_note(bytes); });
    f.write(pcapng::section_header(application));
  } else {
    // Every other line is data: the note of lost bytes is a comment.
    f.set_drop_note([](std::uint64_t bytes) {
      return "# capture: " + std::to_string(bytes) + " bytes dropped\n";
    });
    f.write("# line capture: ms since start, RX received / TX sent, the bytes in hex, |as text|\n");
  }
  return capture;
}

Capture::~Capture() {
  end_run();
  file_.reset();  // its last flush may still make a note, with this alive
}

void Capture::record(std::string_view label, Direction direction, std::uint8_t byte,
                     std::int64_t now_ms) {
  const std::size_t most = format_ == Format::kPcapng ? kPacketMaxBytes : kRunMaxBytes;
  if (open_run_ && (direction != direction_ || label != label_ || now_ms - last_ >= kRunGapMs ||
                    bytes_.size() >= most || now_ms - start_ >= kRunMaxMs)) {
    end_run();
  }
  if (!open_run_) {
    open_run_ = true;
    label_ = label;
    direction_ = direction;
    start_ = now_ms;
    if (format_ == Format::kPcapng) start_us_ = wall_();
  }
  last_ = now_ms;
  bytes_.push_back(byte);
}

int Capture::idle(std::int64_t now_ms) {
  if (open_run_ && (now_ms - last_ >= kRunGapMs || now_ms - start_ >= kRunMaxMs)) end_run();
  file_->flush();
  const int retry = file_->retry_ms();
  if (!open_run_) return retry;
  const auto run = std::min(kRunGapMs - (now_ms - last_), kRunMaxMs - (now_ms - start_));
  return static_cast<int>(steady::sooner<std::int64_t>(run, retry));
}

void Capture::describe(std::string_view label, std::string_view description) {
  if (format_ != Format::kPcapng) return;
  if (port(label).description == description) return;
  // The open run was sent under the description it had.
  if (open_run_ && label == label_) end_run();
  Port& p = port(label);
  p.description = description;
  p.interface = -1;
}

void Capture::comment(std::string_view label, std::string_view text) {
  if (format_ != Format::kPcapng) return;
  if (open_run_ && label == label_) {
    comments_.emplace_back(text);
    return;
  }
  write_packet(port(label), wall_(), direction_, {}, {std::string(text)});
}

void Capture::family(std::string_view label, std::string_view family) {
  if (format_ != Format::kText) return;
  // After the bytes before it.
  end_run();
  file_->write(family_note_line(label, family));
}

Capture::Port& Capture::port(std::string_view label) {
  for (Port& p : ports_) {
    if (p.label == label) return p;
  }
  ports_.push_back({std::string(label), {}, -1});
  return ports_.back();
}

void Capture::end_run() {
  if (!open_run_) return;
  if (format_ == Format::kPcapng) {
    write_packet(port(label_), start_us_, direction_, bytes_, comments_);
    comments_.clear();
  } else {
    file_->write(format_run(start_ - origin_, label_, direction_, bytes_));
  }
  bytes_.clear();
  open_run_ = false;
}

void Capture::write_packet(Port& p, std::int64_t micros, Direction direction,
                           const std::vector<std::uint8_t>& bytes,
                           const std::vector<std::string>& comments) {
  // A packet without bytes has no direction.
  const pcapng::Flow flow = bytes.empty()                      ? pcapng::Flow::kUnknown
                            : direction == Direction::Received ? pcapng::Flow::kInbound
                                                               : pcapng::Flow::kOutbound;
  std::string blocks;
  const bool new_interface = p.interface < 0;
  const std::int64_t interface = new_interface ? interfaces_ : p.interface;
  // A port without a name of its own is the one line there is.
  if (new_interface)
    blocks = pcapng::interface_description(p.label.empty() ? "line" : p.label, p.description);
  blocks += pcapng::enhanced_packet(static_cast<std::uint32_t>(interface),
                                    static_cast<std::uint64_t>(std::max<std::int64_t>(micros, 0)),
                                    flow, bytes, comments);
  // An interface that was dropped with its packet goes out again with the next.
  if (file_->write(blocks) && new_interface) {
    p.interface = interface;
    ++interfaces_;
  }
}

// Written where the lost blocks would have been. The first interface and
// packet always reach the buffer (it holds far more), so there is one.
std::string Capture::drop_note(std::uint64_t bytes) const {
  return pcapng::enhanced_packet(0, static_cast<std::uint64_t>(std::max<std::int64_t>(wall_(), 0)),
                                 pcapng::Flow::kUnknown, {},
                                 {"capture: " + std::to_string(bytes) + " bytes dropped"});
}

}  // namespace capture
