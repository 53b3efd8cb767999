/*
 * Turns a capture into event lines, each exchange followed by what the station's decoders print
 * for it. Station stands in for the running program: it sets up the machine and screen once, then
 * feeds each exchange through shared globals such as protokoll and the receive ring, so exchanges
 * must arrive in capture order. Decoder output comes back through the event listener, gathers in
 * lines_ and is fetched with take() after each decoded exchange.
 */
#include "decode/decode.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>
#include <vector>

#include "app/main.h"
#include "app/menue.h"
#include "console/windows.h"
#include "decode/wire.h"
#include "platform/backends.h"
#include "platform/events.h"
#include "platform/machine.h"
#include "serial/control.h"
#include "serial/link.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "serial/unframed.h"
#include "station/family.h"
#include "station/state.h"

namespace decode {
namespace {

using platform::events::Event;
using platform::events::Kind;

// Always a key: whatever a decoder would wait for on the line (the answer
// to a table request it sends) ends at once, as a key ends it.
class AlwaysAKey : public platform::KeySource {
 public:
  // There is a key at every call, so no wait can find the keyboard empty.
  bool next_key(int& code) override {
    code = 0x100 | 0x44;  // F10, which no decoder reads
    return true;
  }
};

struct Line {
  std::string text;
  int colour;
};

// The station's decoders over the machine, with no line and no screen; the
// lines its message window shows are kept.
class Station : public platform::events::Listener {
 public:
  Station() {
    platform::reset_machine();
    platform::set_key_source(&keys_);
    app::start_values();
    console::open_screen();
    // Listening starts last, so messages raised while the windows are set up do not count as
    // decoder output.
    platform::events::listen(this);
  }
  ~Station() override {
    // The platform holds pointers to this object and its keys_; both must be withdrawn before they
    // are destroyed.
    platform::events::unlisten(this);
    platform::set_key_source(nullptr);
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  void heard(const Event& e) override {
    // Other kinds of event are ignored. The text is copied, so a line outlives the event that
    // brought it.
    if (e.kind == Kind::kMessage) lines_.push_back({std::string(e.text), e.colour});
  }

  // The lines since the last call.
  std::vector<Line> take() { return std::exchange(lines_, {}); }

  // The other side's first bid while the station knows no family yet: the
  // event poll shows the ENQ and takes it as the choice of blocks.
  void first_bid() {
    // Once a block or record has set the protocol, a later bid changes nothing here.
    if (serial::protokoll != serial::kProtokollUnknown) return;
    fill_ring(std::string(1, static_cast<char>(serial::kEnq)));
    serial::rx = 0;
    serial::tx = 0;
    if (serial::readuart() == serial::kEnq) serial::protokoll = serial::kProtokollLsv2;
    serial::flush_ring();
  }

  void block(const std::string& text) {
    serial::protokoll = serial::kProtokollLsv2;
    // A text longer than rbuff is cut to fit and still ends in a zero; percent signs in it stay
    // plain characters.
    std::snprintf(station::rbuff, sizeof station::rbuff, "%s", text.c_str());
    app::lsv2_message();
  }

  // A record the station sent: whose exchange the monitor shows from now on.
  void sent_record(const std::string& family, const std::string& bytes) {
    const station::Family* f = record_family(family);
    if (!f) return;
    // A lone E is a poll and takes its own route; other bytes count as a record.
    if (bytes == "E") {
      serial::send_poll(f->protokoll);
    } else {
      serial::own_record(f->protokoll);
    }
  }

  void record(const std::string& family, const std::string& bytes) {
    const station::Family* f = record_family(family);
    if (!f) return;
    serial::protokoll = f->protokoll;
    fill_ring(bytes);
    // The protocol and the ring must be set before this call. The flush after it drops what the
    // decoder left unread, which would otherwise lead the next record.
    f->decode_chars();
    serial::flush_ring();
  }

 private:
  static const station::Family* record_family(const std::string& name) {
    for (const station::Family* f : station::families()) {
      // A family without decode_chars counts as unknown, so record() can call the pointer without
      // a test.
      if (f->decode_chars && name == f->name) return f;
    }
    return nullptr;
  }

  // Into the receive ring, where the station reads them.
  static void fill_ring(const std::string& bytes) {
    serial::flush_ring();
    std::size_t n = 0;
    for (const char c : bytes) {
      // A record longer than kRingLast loses its tail.
      if (n >= static_cast<std::size_t>(serial::kRingLast)) break;
      serial::rxbuffer[n++] = static_cast<std::uint8_t>(c);
    }
    serial::rxcounter[0] = static_cast<std::int16_t>(n);
  }

  AlwaysAKey keys_;
  std::vector<Line> lines_;
};

void add_tally(std::vector<record::Tally>& tallies, const Event& e) {
  for (record::Tally& t : tallies) {
    // Port and text are not compared, so equal outcomes on two ports share one count. Entries stay
    // in the order of their first appearance.
    if (t.kind == e.kind && t.code == e.code && t.meaning == e.meaning) {
      ++t.count;
      return;
    }
  }
  tallies.push_back({e.kind, e.code, std::string(e.meaning), 1});
}

int port_of(const std::string& label) {
  // "COM2" gives 2; an empty label, "COM5" or "COM12" gives 0.
  return label.size() == 4 && label.rfind("COM", 0) == 0 && label[3] >= '1' && label[3] <= '4'
             ? label[3] - '0'
             : 0;
}

std::string first_line(const Request& r) {
  if (r.format == record::Format::kJsonLines) {
    nlohmann::ordered_json j;
    j["time"] = 0;
    j["kind"] = "start";
    j["version"] = r.version;
    j["capture"] = r.path;
    return j.dump() + '\n';
  }
  return "# pruefplatz " + r.version + " decode of " + r.path +
         "; ms of the capture, port, event, what it was\n";
}

}  // namespace

bool decode(const Request& request, std::FILE* out, std::string& error) {
  std::ifstream in(request.path, std::ios::binary);
  if (!in) {
    error = std::string("cannot read the capture: ") + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<capture::Run> runs;
  std::vector<capture::FamilyNote> notes;
  // Nothing has been written up to here, so an unreadable capture leaves out untouched.
  if (!capture::parse_capture(text.str(), runs, notes, error)) return false;

  const std::vector<Exchange> found = exchanges(runs, notes, request.family);
  Station station;
  std::vector<record::Tally> tallies;
  const auto write = [out](const std::string& line) { std::fputs(line.c_str(), out); };
  write(first_line(request));
  for (const Exchange& x : found) {
    Event e;
    e.kind = x.kind;
    e.port = port_of(x.label);
    e.text = x.text;
    e.code = x.code;
    e.meaning = x.outcome;
    write(record::event_line(request.format, x.ms, e, record::message_meaning(e, x.family)));
    if (x.kind != Kind::kRecordSent) add_tally(tallies, e);
    // This must come before block(), which sets the protocol itself and would turn first_bid()
    // into a no-op.
    if (x.kind == Kind::kLsv2Received) station.first_bid();
    if (x.kind == Kind::kLsv2Sent) serial::protokoll = serial::kProtokollLsv2;
    if (x.kind == Kind::kRecordSent) station.sent_record(x.family, x.bytes);
    if (!x.decoded) continue;
    if (x.kind == Kind::kLsv2Received) {
      station.block(x.text);
    } else {
      station.record(x.family, x.bytes);
    }
    for (const Line& l : station.take()) {
      Event m;
      m.kind = Kind::kMessage;
      // A decoder's line takes the port and time of the exchange just decoded.
      m.port = e.port;
      m.text = l.text;
      m.colour = l.colour;
      write(record::event_line(request.format, x.ms, m));
    }
  }
  // A capture without runs ends at 0 ms, any other at the time of its last run.
  write(record::end_line(request.format, runs.empty() ? 0 : runs.back().ms, "end of the capture",
                         tallies));
  return true;
}

}  // namespace decode
