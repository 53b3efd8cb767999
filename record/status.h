// The status row below the screen, where the terminal has room for one: the
// active port with its wiring, rate and format, what the station waits for
// right now, how the last exchange ended and the files the run writes, in
// the screen's language. It listens to the station's events and only keeps
// the row's text; the terminal draws it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/events.h"

namespace record {

class StatusRow : public platform::events::Listener {
 public:
  // `wiring` of COM1..COM4 as on the command line; `files` names what the
  // run writes ("Journal: run.txt"), empty for nothing.
  StatusRow(std::array<std::string, 4> wiring, std::string files);
  ~StatusRow() override;
  StatusRow(const StatusRow&) = delete;
  StatusRow& operator=(const StatusRow&) = delete;

  void heard(const platform::events::Event& e) override;

  // The row as UTF-8.
  std::string text() const;
  // Changes whenever the text may have.
  std::uint64_t generation() const { return generation_; }

 private:
  std::array<std::string, 4> wiring_;
  std::string files_;
  int port_ = 0;
  std::string format_;   // "9600 Bd 8N2"
  std::string line_;     // a line lost, back, ended
  std::string waiting_;  // code page 437, as told
  std::string last_;     // UTF-8
  std::uint64_t generation_ = 0;
};

}  // namespace record
