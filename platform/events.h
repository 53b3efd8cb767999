// What the station shows and what its exchanges return, told to whoever
// listens (the journal, a test plan). The code that reports knows nobody
// listens; with no listener a report costs one test. A listener only
// notes what it hears: it must not wait, draw or touch the line.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform::events {

enum class Kind : std::uint8_t {
  kMessage,         // a line the message window shows, once, as written
  kLsv2Sent,        // a block this station sent; code: the sender's result
  kLsv2Received,    // a block received; code: the receiver's result
  kRecordSent,      // an unframed record sent (MIRAX, KAV)
  kRecordReceived,  // an unframed record received, with the answer given;
                    // code 1 where its check was wrong
  kPort,            // a port opened, or its rate or format changed; code: the rate
  kLine,            // a line lost, back again, or its simulated device ended;
                    // text: the device or "sim:FAMILY", line: what happened,
                    // meaning: the same in words
  kFault,           // a fault made on purpose on the line
  kModem,           // the status lines from the line's far end changed; text:
                    // those on now ("DSR CTS", "none"), meaning: "before: ..."
                    // (empty the first time); code: the register's line bits
  kWaiting,         // what the station waits for from now on, in the screen's
                    // language (a status, not a record: the journal leaves it out)
};

// What happened to a line.
enum class LineState : std::uint8_t {
  kNone,  // not a line's event
  kLost,
  kBack,
  kSimulatorEnded,  // the simulated device's program ended
  kDropped,         // a server dropped for what it sent; the event says why
};

// A line's state in the words reported with it.
constexpr std::string_view line_words(LineState state) {
  switch (state) {
    case LineState::kNone:
      break;
    case LineState::kLost:
      return "lost";
    case LineState::kBack:
      return "back";
    case LineState::kSimulatorEnded:
      return "simulated device ended";
    case LineState::kDropped:
      return "dropped";
  }
  return {};
}

struct Event {
  Kind kind = Kind::kMessage;
  int port = 0;              // COM 1..4; 0 where no port is concerned
  std::string_view text;     // as on the screen or the line (code page 437)
  int colour = -1;           // attribute where it is not the window's normal one
  int code = 0;              // result code, where the kind has one
  std::string_view meaning;  // the code in words, where the reporter knows them
  // What happened, where the kind is kLine.
  LineState line = LineState::kNone;
};

class Listener {
 public:
  virtual ~Listener() = default;
  virtual void heard(const Event& event) = 0;
};

// A listener stays until it is taken away; at most a few at once.
void listen(Listener* listener);
void unlisten(Listener* listener);
bool anyone_listening();
void report(const Event& event);
// Lines lost, back or ended on a port so far; `back` after the last.
struct LineChanges {
  std::uint32_t count = 0;
  bool back = false;
};
LineChanges line_changes(int port);
// The station waits from now on for what `what` says.
inline void waiting(std::string_view what, int port = 0) {
  if (!anyone_listening()) return;
  Event e;
  e.kind = Kind::kWaiting;
  e.port = port;
  e.text = what;
  report(e);
}
// The same in one line where the event arises.
inline void report(Kind kind, int port, std::string_view text, int code = 0,
                   std::string_view meaning = {}) {
  if (!anyone_listening()) return;
  Event e;
  e.kind = kind;
  e.port = port;
  e.text = text;
  e.code = code;
  e.meaning = meaning;
  report(e);
}

// A line lost, back or its simulated device ended; `device` names the line,
// `why` (where given) replaces the state's own words. Told whether anyone
// listens or not: a wait on the line ends on it.
inline void report_line(int port, std::string_view device, LineState state,
                        std::string_view why = {}) {
  Event e;
  e.kind = Kind::kLine;
  e.port = port;
  e.text = device;
  e.line = state;
  e.meaning = why.empty() ? line_words(state) : why;
  report(e);
}

}  // namespace platform::events
