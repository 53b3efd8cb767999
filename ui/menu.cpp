#include "ui/menu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "console/windows.h"
#include "platform/conio.h"
#include "platform/video.h"

namespace ui {

WINDEF win[kWindows];
std::int16_t awin;
WINDEF TMPW;

namespace {

constexpr int kNormalText = console::kBlack, kNormalBack = console::kLightCyan;
constexpr int kHiText = console::kYellow, kHiBack = console::kBlue;

// First window line used for menu lines; one line stays free above them.
constexpr int kFirstRow = 2;
// Lines are written from the second column, one blank column on either side.
constexpr int kTextColumn = 2;

bool has_lines(const WINDEF& wd) { return wd.anz > 0 && wd.A.size() == std::size_t(wd.anz); }

// Width of a line's text in the screen window, bounded by the buffer.
std::size_t text_width(const WINDEF& wd) {
  const console::WINCOL& sw = console::wind[wd.w];
  const int width = sw.r - sw.l - 1;
  if (width <= 0) return 0;
  return std::min<std::size_t>(std::size_t(width), kLineSize - 1);
}

// A as a line of the given width: filled with blanks, cut.
void pad(std::size_t width, char* A) {
  const std::size_t len = strnlen(A, width);
  if (len < width) std::memset(A + len, ' ', width - len);
  A[width] = '\0';
}

// What the last draw_win left: the window, where it stood, its current
// line, its visible line texts with the cells each left on the screen, and
// the cursor.
struct Drawn {
  bool valid = false;
  std::int16_t awin = 0, w = 0, s = 0, a = 0, anz = 0;
  int lines = 0;
  std::array<std::array<char, kLineSize>, platform::kMaxRows> texts{};
  std::array<platform::Cell, kLineSize * platform::kMaxRows> cells{};
  int x = 0, y = 0;
};
Drawn g_drawn;

// The lines draw_win writes: from s on, as many as fit.
int visible_end(const WINDEF& wd) { return std::min<int>(wd.anz, wd.s + capacity(wd)); }

bool window_in_bounds(std::int16_t w) {
  const console::WINCOL& sw = console::wind[w];
  return sw.l >= 1 && sw.l <= sw.r && sw.r <= platform::kColumns && sw.t >= 1 && sw.t <= sw.b &&
         sw.b <= platform::video().rows;
}

bool visible(const WINDEF& wd, std::int16_t a, int end) { return a >= wd.s && a < end; }

// A control character moves the cursor: its line may write beyond its cells.
bool plain(const char* A) { return std::strpbrk(A, "\n\r\b\a") == nullptr; }

// The lines of the last draw at the same place, its current line and this
// one among them: each line then writes only its own cells, and the same
// text in the same colours writes the same cells again.
bool same_place(const WINDEF& wd, int end) {
  const Drawn& d = g_drawn;
  return d.valid && d.awin == awin && d.w == wd.w && d.s == wd.s && d.anz == wd.anz &&
         d.lines == end - wd.s && visible(wd, wd.a, end) && visible(wd, d.a, end);
}

// The screen cells of the window's lines: all that a draw of their texts
// writes (a draw clears nothing), so all that a pass compares.
class LineCells {
 public:
  explicit LineCells(const WINDEF& wd)
      : cells_(platform::video().cells),
        row_(std::size_t(console::wind[wd.w].t + kFirstRow - 2)),
        col_(std::size_t(console::wind[wd.w].l + kTextColumn - 2)) {}
  // Those of the k-th visible line.
  const platform::Cell* operator[](int k) const { return &cells_[row_ + std::size_t(k)][col_]; }

 private:
  const decltype(platform::Video::cells)& cells_;
  std::size_t row_, col_;
};

platform::Cell* kept_cells(int k) { return &g_drawn.cells[std::size_t(k) * kLineSize]; }

// Line i shows on the screen as the last draw left it: the same padded text
// (the width and the terminator) over cells nobody wrote since.
bool as_drawn(const WINDEF& wd, const LineCells& on_screen, int i, std::size_t width) {
  const int k = i - wd.s;
  return std::memcmp(g_drawn.texts[std::size_t(k)].data(), wd.A[std::size_t(i)].a, width + 1) ==
             0 &&
         platform::same_cells(on_screen[k], kept_cells(k), width);
}

// Line i as it now shows, for the next pass to compare.
void keep_line(const WINDEF& wd, const LineCells& on_screen, int i, std::size_t width) {
  Drawn& d = g_drawn;
  const char* A = wd.A[std::size_t(i)].a;
  const int k = i - wd.s;
  d.valid = d.valid && plain(A);
  std::memcpy(d.texts[std::size_t(k)].data(), A, kLineSize);
  std::memcpy(kept_cells(k), on_screen[k], width * sizeof(platform::Cell));
}

void remember(const WINDEF& wd) {
  Drawn& d = g_drawn;
  const int end = visible_end(wd);
  d.valid = window_in_bounds(wd.w) && end - wd.s <= int(d.texts.size());
  if (!d.valid) return;
  d.awin = awin;
  d.w = wd.w;
  d.s = wd.s;
  d.a = wd.a;
  d.anz = wd.anz;
  d.lines = std::max(0, end - wd.s);
  const std::size_t width = text_width(wd);
  const LineCells on_screen(wd);
  for (int i = wd.s; i < end; ++i) keep_line(wd, on_screen, i, width);
  d.x = platform::wherex();
  d.y = platform::wherey();
}

// What wrt_win and lin_win would write, but only the lines that do not show
// as the last draw left them, each kept again as written; the current line,
// which lin_win writes over in full, only in its own colours.
void draw_changed(WINDEF& wd, int end, std::size_t width) {
  Drawn& d = g_drawn;
  const LineCells on_screen(wd);
  bool wrote = false;
  for (int i = wd.s; i < end; ++i) {
    if (i == wd.a || (i != d.a && as_drawn(wd, on_screen, i, width))) continue;
    if (!wrote) col_res();
    line(std::int16_t(i - wd.s + kFirstRow), wd.A[std::size_t(i)].a);
    keep_line(wd, on_screen, i, width);
    wrote = true;
  }
  if (wd.a == d.a && as_drawn(wd, on_screen, wd.a, width)) {
    col_hi();
    platform::gotoxy(d.x, d.y);
    return;
  }
  lin_win(1);
  keep_line(wd, on_screen, wd.a, width);
  d.a = wd.a;
  d.x = platform::wherex();
  d.y = platform::wherey();
}

// The line that spr_win asks for its text, for kept_text.
AWMDEF* g_asked = nullptr;

struct Asking {
  explicit Asking(AWMDEF& ln) { g_asked = &ln; }
  ~Asking() { g_asked = nullptr; }
  Asking(const Asking&) = delete;
  Asking& operator=(const Asking&) = delete;
};

AWMDEF* asked(const char* A) { return g_asked != nullptr && A == g_asked->a ? g_asked : nullptr; }

void call(std::int8_t cntr, AWMDEF& ln, const WINDEF& wd) {
  const MENDEF& e = wd.M[ln.p];
  if (e.fkt != nullptr) e.fkt(cntr, ln.a, &e);
}

}  // namespace

std::int16_t capacity(const WINDEF& wd) {
  const console::WINCOL& sw = console::wind[wd.w];
  return std::int16_t(sw.b - sw.t - 2);
}

void drop_lines(WINDEF& wd) {
  std::vector<AWMDEF>().swap(wd.A);
  wd.anz = 0;
}

void new_win() {
  WINDEF& wd = win[awin];
  wd.s = wd.a = wd.anz = wd.brt = 0;
  drop_lines(wd);
  const std::int8_t level = wd.M[wd.n].dir;
  std::int16_t count = 0;
  for (int i = wd.n; wd.M[i].dir >= level; ++i) {
    if (wd.M[i].dir == level) ++count;
  }
  if (count == 0) return;
  try {
    wd.A.reserve(std::size_t(count));
  } catch (const std::bad_alloc&) {
    // Without a store the window holds no lines; the loop drops it.
    return;
  }
  for (int i = wd.n; wd.M[i].dir >= level; ++i) {
    if (wd.M[i].dir == level) {
      AWMDEF ln{};
      ln.p = std::int16_t(i);
      wd.A.push_back(ln);
    }
  }
  wd.anz = count;
}

void inp_pkt() {
  WINDEF& wd = win[awin];
  if (!has_lines(wd)) return;
  call(kNotify, wd.A[std::size_t(wd.a)], wd);
}

void spr_win() {
  WINDEF& wd = win[awin];
  if (!has_lines(wd)) return;
  for (AWMDEF& ln : wd.A) {
    if (ln.kept.fixed) {
      std::memcpy(ln.a, ln.kept.text, std::size_t(ln.kept.len) + 1);
    } else {
      const Asking asking(ln);
      call(kText, ln, wd);
    }
    ln.a[kLineSize - 1] = '\0';  // an action that wrote too much is cut, not read past
    const auto len = std::int16_t(std::strlen(ln.a));
    if (len > wd.brt) wd.brt = len;
  }
}

bool kept_text(char* A, const TextKey& key) {
  const AWMDEF* ln = asked(A);
  if (ln == nullptr || ln->kept.key.helper == nullptr || !(ln->kept.key == key)) return false;
  std::memcpy(A, ln->kept.text, std::size_t(ln->kept.len) + 1);
  return true;
}

void keep_text(const char* A, const TextKey& key) {
  AWMDEF* ln = asked(A);
  if (ln == nullptr) return;
  const std::size_t len = strnlen(A, kLineSize - 1);
  std::memcpy(ln->kept.text, A, len);
  ln->kept.text[len] = '\0';
  ln->kept.len = std::int16_t(len);
  ln->kept.key = key;
}

void keep_fixed_text(const char* A) {
  keep_text(A, TextKey{});
  if (AWMDEF* ln = asked(A)) ln->kept.fixed = true;
}

void edi_win() {
  WINDEF& wd = win[awin];
  if (!has_lines(wd)) return;
  call(kInput, wd.A[std::size_t(wd.a)], wd);
}

void line(std::int16_t y, char* A) {
  pad(text_width(win[awin]), A);
  platform::gotoxy(kTextColumn, y);
  platform::cputs(A);
}

void line_current(char* A) {
  col_hi();
  line(std::int16_t(platform::wherey()), A);
}

void col_res() {
  platform::textcolor(kNormalText);
  platform::textbackground(kNormalBack);
}

void col_hi() {
  platform::textcolor(kHiText);
  platform::textbackground(kHiBack);
}

void lin_win(std::int16_t inv) {
  WINDEF& wd = win[awin];
  if (inv != 0)
    col_hi();
  else
    col_res();
  if (!has_lines(wd) || wd.a < 0 || wd.a >= wd.anz) return;
  line(std::int16_t(wd.a - wd.s + kFirstRow), wd.A[std::size_t(wd.a)].a);
}

void wrt_win(std::int8_t cl) {
  WINDEF& wd = win[awin];
  if (!has_lines(wd)) return;
  if (cl != 0) console::win_clear(wd.w);
  col_res();
  const int cap = capacity(wd);
  for (int i = wd.s; i < wd.anz && i - wd.s < cap; ++i)
    line(std::int16_t(i - wd.s + kFirstRow), wd.A[std::size_t(i)].a);
}

void prt_win(std::int8_t cl) {
  WINDEF& wd = win[awin];
  if (!has_lines(wd)) return;
  console::crsr(0);
  console::win_clear(wd.w);
  wrt_win(cl);
  lin_win(1);
}

void draw_win(std::int8_t prt, std::int8_t cl) {
  WINDEF& wd = win[awin];
  if (prt == 0 && cl == 0 && has_lines(wd)) {
    // The texts as the draw would leave them in the store.
    const std::size_t width = text_width(wd);
    const int end = visible_end(wd);
    for (int i = wd.s; i < end; ++i) pad(width, wd.A[std::size_t(i)].a);
    if (same_place(wd, end)) {
      draw_changed(wd, end, width);
      return;
    }
  }
  if (prt != 0)
    prt_win(cl);
  else
    wrt_win(cl);
  lin_win(1);
  if (has_lines(wd))
    remember(wd);
  else
    g_drawn.valid = false;
}

}  // namespace ui
