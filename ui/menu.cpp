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

// What the last draw_win left: the window, where it stood, its visible
// line texts and the cursor; once the same lines were drawn twice in a row
// also the cells of those lines, which a third pass compares.
struct Drawn {
  bool valid = false;
  bool has_cells = false;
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

// The same lines at the same place as the last draw.
bool same_lines(const WINDEF& wd, int end) {
  const Drawn& d = g_drawn;
  if (!d.valid || d.awin != awin || d.w != wd.w || d.s != wd.s || d.a != wd.a || d.anz != wd.anz)
    return false;
  if (d.lines != end - wd.s) return false;
  // Both padded: the text width and the terminator.
  const std::size_t n = text_width(wd) + 1;
  for (int i = wd.s; i < end; ++i) {
    if (std::memcmp(d.texts[std::size_t(i - wd.s)].data(), wd.A[std::size_t(i)].a, n) != 0)
      return false;
  }
  return true;
}

// The screen cells of line k of the last draw's window: all that a draw of
// the same lines writes (it clears nothing), so all that a pass compares.
const platform::Cell* line_cells(const WINDEF& wd, int k) {
  const console::WINCOL& sw = console::wind[wd.w];
  return &platform::video()
              .cells[std::size_t(sw.t + kFirstRow + k - 2)][std::size_t(sw.l + kTextColumn - 2)];
}

platform::Cell* kept_cells(int k) { return &g_drawn.cells[std::size_t(k) * kLineSize]; }

bool cells_as_drawn(const WINDEF& wd) {
  const std::size_t width = text_width(wd);
  for (int k = 0; k < g_drawn.lines; ++k) {
    if (!platform::same_cells(line_cells(wd, k), kept_cells(k), width)) return false;
  }
  return true;
}

void remember(const WINDEF& wd, bool again) {
  Drawn& d = g_drawn;
  const int end = visible_end(wd);
  d.valid = window_in_bounds(wd.w) && end - wd.s <= int(d.texts.size());
  d.has_cells = false;
  if (!d.valid) return;
  d.awin = awin;
  d.w = wd.w;
  d.s = wd.s;
  d.a = wd.a;
  d.anz = wd.anz;
  d.lines = std::max(0, end - wd.s);
  for (int i = wd.s; i < end; ++i) {
    std::memcpy(d.texts[std::size_t(i - wd.s)].data(), wd.A[std::size_t(i)].a, kLineSize);
  }
  d.x = platform::wherex();
  d.y = platform::wherey();
  // Cells are kept only for lines that come again: most draws change them.
  if (!again) return;
  const std::size_t width = text_width(wd);
  for (int k = 0; k < d.lines; ++k)
    std::memcpy(kept_cells(k), line_cells(wd, k), width * sizeof(platform::Cell));
  d.has_cells = true;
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
    {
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
  bool again = false;
  if (prt == 0 && cl == 0 && has_lines(wd)) {
    // The texts as the draw would leave them in the store.
    const std::size_t width = text_width(wd);
    const int end = visible_end(wd);
    for (int i = wd.s; i < end; ++i) pad(width, wd.A[std::size_t(i)].a);
    again = same_lines(wd, end);
    if (again && g_drawn.has_cells && cells_as_drawn(wd)) {
      col_hi();
      platform::gotoxy(g_drawn.x, g_drawn.y);
      return;
    }
  }
  if (prt != 0)
    prt_win(cl);
  else
    wrt_win(cl);
  lin_win(1);
  if (has_lines(wd))
    remember(wd, again);
  else
    g_drawn.valid = false;
}

}  // namespace ui
