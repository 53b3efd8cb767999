// The real terminal through ncursesw: the machine's display and keyboard.
// Only video memory is ever drawn, through the code page 437 table; nothing
// received on a line reaches the terminal as it is.
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys.h"
#include "host/render.h"
#include "platform/machine.h"

namespace host {

// Makes the character type UTF-8 whatever the environment says, so that
// box drawing and umlauts come out right. Returns the locale now in force.
const char* use_utf8_locale();

// The text in lines of at most `width` characters, broken between words
// (a word longer than a line is cut).
std::vector<std::wstring> wrap_words(std::wstring_view text, int width);

// A title as a terminal may take it: no C0 or C1 control character (an
// ESC or BEL would end it early and start something else), at most 240
// bytes, never cut inside a character.
std::string safe_title(std::string_view utf8);

class Terminal : public platform::Display, public platform::KeySource {
 public:
  // Takes over the terminal on stdin/stdout; throws std::runtime_error when
  // there is none (no TERM, not a terminal).
  Terminal();
  ~Terminal() override;  // gives the terminal back as it was
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void present(const platform::Video& video) override;
  // The row below the 80 x 50 screen, UTF-8, where the terminal has more
  // rows than the screen; at exactly 50 rows nothing is drawn. `text` is
  // asked for only where the row is drawn: after status_changed(), or once
  // the terminal has room again.
  // `text` is given the terminal's width.
  void show_status(std::function<std::string(int columns)> text);
  void status_changed();
  // Whether the row is drawn now: the terminal has rows to spare.
  bool status_room() const;
  // The terminal's title, where it has one the program can set: an
  // xterm-compatible terminal (tmux, screen, ...) or a terminfo status line.
  // Control characters are left out; the title the terminal had comes back
  // at the end where it keeps a stack of titles.
  bool has_title() const { return title_mode_ != TitleMode::kNone; }
  void set_title(std::string_view utf8);
  int wait_fd() const override { return 0; }
  bool next_key(int& code) override;
  bool holding() const override { return !keys_.idle(); }

 private:
  class CursesSurface;
  void check_size();
  void redraw_all();
  // `erased`: the row was wiped and is drawn even where its text is as it was.
  void draw_status(bool erased);

  std::unique_ptr<CursesSurface> surface_;
  std::unique_ptr<Renderer> renderer_;
  KeyDecoder keys_;
  bool too_small_ = false;
  std::function<std::string(int columns)> status_text_;
  bool status_stale_ = false;  // status_ may differ from what status_text_ says
  std::string status_;
  enum class TitleMode { kNone, kXterm, kStatusLine };
  TitleMode title_mode_ = TitleMode::kNone;
  std::string title_;
  bool title_set_ = false;
  int crash_slot_ = -1;
};

}  // namespace host
