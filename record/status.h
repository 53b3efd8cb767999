// The status row below the screen, where the terminal has room for one: the
// active port with its wiring, rate and format, what the station waits for
// right now, how the last exchange ended and the files the run writes, in
// the screen's language. It listens to the station's events and only keeps
// what the row needs; the words are made when the terminal draws it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

  // Notes what was told, without formatting: this runs at every wait.
  void heard(const platform::events::Event& e) override;

  // The row as UTF-8, in at most `columns` characters: what is cut is the
  // files first, then the last result, never the line's state or the wait.
  std::string text(std::size_t columns = 80) const;
  // The same for a terminal's title, shortest first: port, rate, format and
  // line state, the wait, the last result; no wiring, no files.
  std::string title() const;
  // Changes whenever the text may have.
  std::uint64_t generation() const { return generation_; }

 private:
  // A text as told, kept without allocating while it is short.
  class Noted {
   public:
    // False where it was this already.
    bool note(std::string_view text);
    std::string_view view() const {
      return long_ ? std::string_view(spilled_) : std::string_view(short_.data(), size_);
    }

   private:
    std::array<char, 48> short_{};
    std::size_t size_ = 0;
    bool long_ = false;
    std::string spilled_;
  };

  // The last exchange as told, in code page 437; a block or record only as
  // far as the row shows it.
  struct Last {
    platform::events::Kind kind = platform::events::Kind::kMessage;  // none yet
    int code = 0;
    Noted text;
  };

  std::string port_piece(bool wiring) const;
  std::string waiting_piece() const;
  std::string last_piece() const;

  std::array<std::string, 4> wiring_;
  std::string files_;
  int port_ = 0;
  int rate_ = 0;        // 0: not told yet
  int typed_rate_ = 0;  // the menu field's rate, where the UART runs another
  // Each port's status lines from the far end (register bits), -1 where
  // its line has none or has not told them.
  std::array<int, 4> modem_{-1, -1, -1, -1};
  Noted waiting_;  // code page 437, as told
  // What happened to the line since its port was told.
  platform::events::LineState line_ = platform::events::LineState::kNone;
  Last last_;
  std::uint64_t generation_ = 0;
};

}  // namespace record
