#include "host/terminal.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// curses last: its macros (erase, clear, move, ...) would clash with names above.
#include <curses.h>

#include "host/signals.h"
#include "platform/cp437.h"

namespace host {
namespace {

bool codeset_is_utf8() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// The station's terminal passes every key to the program: no Ctrl-S or
// Ctrl-Q flow control, so that no key can stop the output (and with it the
// main loop inside a screen update). Ctrl-C, Ctrl-\ and Ctrl-Z still raise
// their signals. Saved as curses' program mode, so it comes back after a
// suspend.
void keys_cannot_stop_output() {
  termios t{};
  if (::tcgetattr(STDIN_FILENO, &t) != 0) return;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VSTOP] = _POSIX_VDISABLE;
  t.c_cc[VSTART] = _POSIX_VDISABLE;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
  def_prog_mode();
}

// Terminals that take OSC 2 for their title and CSI 22/23 t to keep the
// one before: xterm and the many that follow it, tmux and screen.
bool xterm_titles(std::string_view term) {
  for (const std::string_view family : {"xterm", "tmux", "screen", "rxvt", "alacritty", "foot",
                                        "kitty", "vte", "gnome", "konsole"}) {
    if (term.substr(0, family.size()) == family) return true;
  }
  return false;
}

const char* capability(const char* name) {
  char* s = tigetstr(name);
  return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

void write_out(std::string_view bytes) {
  std::fflush(stdout);
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::vector<std::wstring> wrap_words(std::wstring_view text, int width) {
  std::vector<std::wstring> lines;
  if (width < 1) return lines;
  const auto w = static_cast<std::size_t>(width);
  std::wstring line;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == L' ') {
      ++i;
      continue;
    }
    std::size_t end = text.find(L' ', i);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view word = text.substr(i, end - i);
    i = end;
    while (!word.empty()) {
      const std::size_t room = line.empty() ? w : (line.size() + 1 < w ? w - line.size() - 1 : 0);
      if (word.size() <= room) {
        if (!line.empty()) line.push_back(L' ');
        line.append(word);
        word = {};
      } else if (!line.empty()) {
        lines.push_back(std::move(line));
        line.clear();
      } else {
        // Longer than a whole line: cut it.
        lines.emplace_back(word.substr(0, w));
        word.remove_prefix(w);
      }
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string safe_title(std::string_view utf8) {
  constexpr std::size_t kMost = 240;
  std::string t;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    const std::string_view c = utf8.substr(i, len);
    i += len;
    if (b < 0x20 || b == 0x7F) continue;
    if (b == 0xC2 && c.size() == 2 && static_cast<unsigned char>(c[1]) < 0xA0) continue;
    if (t.size() + c.size() > kMost) break;
    t += c;
  }
  return t;
}

const char* use_utf8_locale() {
  std::setlocale(LC_ALL, "");
  if (!codeset_is_utf8()) {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "de_DE.UTF-8"}) {
      if (std::setlocale(LC_CTYPE, name) && codeset_is_utf8()) break;
    }
  }
  return std::setlocale(LC_CTYPE, nullptr);
}

// Where the terminal is one of today's (UTF-8, 16 colours, cursor
// addressing), the cells go out as escape sequences of the surface's own:
// curses works a cursor move or colour change out anew on every use, some
// thousands of instructions each, and a scrolled window has many. Curses
// keeps the rest (the status row, notices, keys, the cursor); it believes
// the rows of video memory blank, so it is only ever left to draw below them
// or over a screen it clears first, and it is told where the cursor is
// whenever that is not where it believes.
class Terminal::CursesSurface : public Surface {
 public:
  explicit CursesSurface(bool sixteen) : colours_(has_colors()) {
    for (int code = 0; code < 256; ++code) {
      glyphs_[static_cast<std::size_t>(code)] =
          platform::cp437_to_unicode(static_cast<std::uint8_t>(code));
      styles_[static_cast<std::size_t>(code)] = style_of(static_cast<std::uint8_t>(code), sixteen);
      pairs_[static_cast<std::size_t>(code)] = pair_of(code, sixteen);
    }
    if (sixteen && codeset_is_utf8() && capability("cup") && capability("sgr0") &&
        capability("setaf") && capability("setab")) {
      TerminalCodes codes;
      codes.sgr0 = capability("sgr0");
      if (const char* s = capability("bold")) codes.bold = s;
      if (const char* s = capability("blink")) codes.blink = s;
      for (int c = 0; c < 16; ++c)
        codes.fg[static_cast<std::size_t>(c)] = tiparm(capability("setaf"), c);
      for (int c = 0; c < 8; ++c)
        codes.bg[static_cast<std::size_t>(c)] = tiparm(capability("setab"), c);
      codes.address = [](int row, int col) -> std::string {
        return tiparm(capability("cup"), row, col);
      };
      direct_ = std::make_unique<CellWriter>(codes, sixteen);
      leaveok(stdscr, TRUE);  // curses need not move through the rows it believes blank
    }
  }
  bool direct() const { return direct_ != nullptr; }
  int bridge() const override { return direct_ ? CellWriter::kBridge : 0; }
  void put(int row, int from, int to, const platform::Cell* cells) override {
    if (row >= LINES || from >= COLS) return;
    to = std::min(to, COLS);
    if (direct_) {
      direct_->put(row, from, to, cells);
      return;
    }
    // Copied in place: no wrap, no cursor move, so the bottom right cell is
    // no different from the others.
    int n = 0;
    for (int c = from; c < to; ++c) run_[static_cast<std::size_t>(n++)] = cell_for(cells[c]);
    mvadd_wchnstr(row, from, run_.data(), n);
  }
  void cursor(int row, int col, platform::CursorShape shape) override {
    row_ = row;
    col_ = col;
    const int visibility = shape == platform::CursorShape::None    ? 0
                           : shape == platform::CursorShape::Solid ? 2
                                                                   : 1;
    if (visibility != visibility_) {
      // Not every terminal knows the solid block; the normal cursor will do.
      const int done = curs_set(visibility);
      if (done == ERR && visibility == 2) curs_set(1);
      visibility_ = visibility;
      hidden_ = visibility == 0 && done != ERR;
    }
  }
  void flush() override {
    const int row = row_ < LINES ? row_ : LINES - 1;
    const int col = col_ < COLS ? col_ : COLS - 1;
    if (!direct_) {
      move(row, col);
      wnoutrefresh(stdscr);
      doupdate();
      return;
    }
    // What curses has to draw (a clear, the status row) goes first, so
    // that the cells land on top of it. Most frames it has nothing, and
    // asking it costs more than the cells.
    if (cleared_ || is_wintouched(stdscr)) {
      wnoutrefresh(stdscr);
      doupdate();
      cleared_ = false;
      known_ = false;  // curses left the cursor where it last drew
    }
    // Curses is to know where the cursor is (it moves from there when it
    // draws, suspends or ends), and telling it costs a few thousand
    // instructions: a hidden cursor goes back where curses believes it.
    if (hidden_ && known_) {
      write_out(direct_->finish(known_row_, known_col_));
      return;
    }
    write_out(direct_->finish(row, col));
    if (!known_ || known_row_ != row || known_col_ != col) {
      mvcur(-1, -1, row, col);
      known_ = true;
      known_row_ = row;
      known_col_ = col;
    }
  }
  // The screen was cleared or is about to be.
  void forget_cursor() {
    visibility_ = -1;
    hidden_ = false;
    cleared_ = true;
  }

 private:
  static short pair_of(int attr, bool sixteen) {
    const CellStyle style = style_of(static_cast<std::uint8_t>(attr), sixteen);
    return static_cast<short>(sixteen ? 1 + style.fg * 8 + style.bg : style.fg * 8 + style.bg);
  }
  // A screen holds few glyph and attribute pairs: most cells come from here
  // rather than from setcchar.
  const cchar_t& cell_for(platform::Cell cell) {
    const std::uint32_t key = static_cast<std::uint32_t>(cell.ch | cell.attr << 8);
    Cached& c = cache_[(key * 2654435761u) >> (32 - kCacheBits)];
    if (!c.valid || c.key != key) {
      const CellStyle& style = styles_[cell.attr];
      attr_t attrs = A_NORMAL;
      if (style.bold) attrs |= A_BOLD;
      if (style.blink) attrs |= A_BLINK;
      short pair = 0;
      if (colours_) {
        pair = pairs_[cell.attr];
      } else if (style.bg != 0) {
        attrs |= A_REVERSE;
      }
      const wchar_t text[2] = {static_cast<wchar_t>(glyphs_[cell.ch]), L'\0'};
      setcchar(&c.cell, text, attrs, pair, nullptr);
      c.key = key;
      c.valid = true;
    }
    return c.cell;
  }

  bool colours_;
  std::unique_ptr<CellWriter> direct_;
  bool cleared_ = true;  // curses has a clear to send
  bool hidden_ = false;
  bool known_ = false;  // where curses believes the cursor is: known_row_, known_col_
  int known_row_ = 0, known_col_ = 0;
  std::array<char32_t, 256> glyphs_{};
  std::array<CellStyle, 256> styles_{};
  std::array<short, 256> pairs_{};
  int row_ = 0, col_ = 0;
  int visibility_ = -1;
  std::array<cchar_t, platform::kColumns> run_{};
  struct Cached {
    std::uint32_t key = 0;
    bool valid = false;
    cchar_t cell{};
  };
  static constexpr int kCacheBits = 10;
  std::array<Cached, 1u << kCacheBits> cache_{};
};

Terminal::Terminal() {
  use_utf8_locale();
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw std::runtime_error("the station needs a terminal on standard input and output");
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) throw std::runtime_error("no terminal type: TERM is not set");
  termios original{};
  if (::tcgetattr(STDIN_FILENO, &original) == 0)
    crash_slot_ = remember_termios(STDIN_FILENO, original);
  if (!newterm(nullptr, stdout, stdin)) {
    forget_termios(crash_slot_);
    throw std::runtime_error(std::string("cannot use the terminal type '") + term + "'");
  }
  cbreak();  // not raw: Ctrl-C still ends the program through SIGINT
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  typeahead(-1);  // a frame is drawn whole, without looking for keys first
  set_escdelay(25);
  keys_cannot_stop_output();
  bool sixteen = false;
  if (has_colors()) {
    start_color();
    sixteen = COLORS >= 16 && COLOR_PAIRS >= 1 + 16 * 8;
    if (sixteen) {
      for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 8; ++bg) init_pair(static_cast<short>(1 + fg * 8 + bg), fg, bg);
      }
    } else {
      // 8 x 8 pairs; pair 0 cannot be set, so it is made black on black.
      assume_default_colors(COLOR_BLACK, COLOR_BLACK);
      for (int fg = 0; fg < 8; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
          if (fg * 8 + bg > 0 && fg * 8 + bg < COLOR_PAIRS) {
            init_pair(static_cast<short>(fg * 8 + bg), static_cast<short>(fg),
                      static_cast<short>(bg));
          }
        }
      }
    }
  }
  surface_ = std::make_unique<CursesSurface>(sixteen);
  renderer_ = std::make_unique<Renderer>(*surface_);
  curs_set(0);
  if (xterm_titles(term)) {
    title_mode_ = TitleMode::kXterm;
  } else if (tigetflag("hs") > 0 && capability("tsl") && capability("fsl")) {
    title_mode_ = TitleMode::kStatusLine;
  }
}

void Terminal::set_title(std::string_view utf8) {
  if (title_mode_ == TitleMode::kNone) return;
  std::string text = safe_title(utf8);
  if (title_set_ && text == title_) return;
  std::string out;
  if (title_mode_ == TitleMode::kXterm) {
    if (!title_set_) out += "\033[22;0t";  // the title before on the terminal's stack
    out += "\033]2;" + text + "\007";
  } else {
    // Written as they are: tputs would take "$<" in the text for padding.
    out += capability("tsl");
    out += text;
    out += capability("fsl");
  }
  write_out(out);
  title_ = std::move(text);
  title_set_ = true;
}

Terminal::~Terminal() {
  curs_set(1);
  endwin();
  if (title_set_) {
    if (title_mode_ == TitleMode::kXterm) {
      write_out("\033[23;0t");
    } else if (const char* dsl = capability("dsl")) {
      write_out(dsl);
    }
  }
  forget_termios(crash_slot_);
  if (SCREEN* screen = set_term(nullptr)) delscreen(screen);
}

void Terminal::check_size() {
  if (take_window_change()) {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resizeterm(ws.ws_row, ws.ws_col);
    }
    redraw_all();
  }
}

void Terminal::redraw_all() {
  erase();
  clearok(curscr, TRUE);
  surface_->forget_cursor();
  renderer_->invalidate();
  too_small_ = false;
  present(platform::video());
  draw_status(true);
}

void Terminal::show_status(std::function<std::string(int columns)> text) {
  status_text_ = std::move(text);
  status_stale_ = true;
}

void Terminal::status_changed() {
  status_stale_ = true;
  draw_status(false);
}

bool Terminal::status_room() const {
  return status_text_ && !too_small_ && LINES > platform::kMaxRows && COLS >= platform::kColumns &&
         platform::video().rows == platform::kMaxRows;
}

void Terminal::draw_status(bool erased) {
  if (!status_room()) return;
  if (status_stale_) {
    status_stale_ = false;
    std::string text = status_text_(COLS);
    if (text == status_ && !erased) return;
    status_ = std::move(text);
  } else if (!erased) {
    return;
  }
  if (status_.empty()) return;
  std::wstring row(status_.size() + 1, L'\0');
  const std::size_t n = std::mbstowcs(row.data(), status_.c_str(), row.size());
  if (n == static_cast<std::size_t>(-1)) return;
  row.resize(n);
  attrset(A_NORMAL);
  mvaddnwstr(platform::kMaxRows, 0, row.c_str(), COLS);
  clrtoeol();
  surface_->flush();  // back to the screen's cursor
}

void Terminal::present(const platform::Video& video) {
  check_size();
  if (LINES < video.rows || COLS < platform::kColumns) {
    if (!too_small_) {
      too_small_ = true;
      erase();
      if (surface_->direct()) clearok(curscr, TRUE);  // curses does not know the cells
      curs_set(0);
      surface_->forget_cursor();
      wchar_t notice[160];
      std::swprintf(notice, 160,
                    L"Das Terminal ist zu klein: %d x %d Zeichen n\u00F6tig, jetzt %d x %d.",
                    platform::kColumns, video.rows, COLS, LINES);
      int row = 0;
      for (const std::wstring& line : wrap_words(notice, COLS)) {
        if (row >= LINES) break;
        mvaddnwstr(row++, 0, line.c_str(), COLS);
      }
      refresh();
      renderer_->invalidate();
    }
    return;
  }
  if (too_small_) {
    too_small_ = false;
    erase();
    renderer_->invalidate();
    renderer_->draw(video);
    draw_status(true);
    return;
  }
  renderer_->draw(video);
}

bool Terminal::next_key(int& code) {
  check_size();
  if (keys_.next(code)) return true;
  wint_t ch = 0;
  int r;
  while ((r = get_wch(&ch)) != ERR) {
    keys_.feed({r == KEY_CODE_YES, static_cast<std::uint32_t>(ch)});
  }
  keys_.flush();
  if (keys_.take_resize()) redraw_all();
  return keys_.next(code);
}

}  // namespace host
