// Keeps every event the station reports while it is in scope.
#pragma once
#include <string>
#include <vector>

#include "platform/events.h"

namespace eventtest {

struct Heard {
  platform::events::Kind kind;
  int port;
  std::string text;
  int colour;
  int code;
  std::string meaning;
  platform::events::LineState line;
};

class Recorder : public platform::events::Listener {
 public:
  Recorder() { platform::events::listen(this); }
  ~Recorder() override { platform::events::unlisten(this); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void heard(const platform::events::Event& e) override {
    if (e.kind == platform::events::Kind::kWaiting) {
      waits.emplace_back(e.text);
      return;
    }
    events.push_back(
        {e.kind, e.port, std::string(e.text), e.colour, e.code, std::string(e.meaning), e.line});
  }
  // The texts of one kind, in order.
  std::vector<std::string> texts(platform::events::Kind kind) const {
    std::vector<std::string> out;
    for (const Heard& h : events) {
      if (h.kind == kind) out.push_back(h.text);
    }
    return out;
  }

  std::vector<Heard> events;       // all but the waits
  std::vector<std::string> waits;  // what the station said it waits for, in order
};

}  // namespace eventtest
