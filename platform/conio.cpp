#include "platform/conio.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/events.h"
#include "platform/internal.h"

namespace platform {

namespace {

constexpr std::uint8_t kNormalAttr = 0x07;
constexpr std::size_t kCprintfBuffer = 512;

struct Console {
  int left = 1, top = 1, right = kColumns, bottom = 25;  // absolute, inclusive
  std::uint8_t attr = kNormalAttr;
};

Console g_con;

// The watched window's line being written: its row (absolute, 0 for none)
// and the first attribute in it that is not the window's own.
struct Watch {
  bool on = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  std::uint8_t normal = kNormalAttr;
  int row = 0;
  int colour = -1;
};

Watch g_watch;

Video& v() { return detail::video_state(); }
int width() { return g_con.right - g_con.left + 1; }
int height() { return g_con.bottom - g_con.top + 1; }
int rel_x() { return v().cursor_x - g_con.left + 1; }
int rel_y() { return v().cursor_y - g_con.top + 1; }

Cell& cell(int x, int y) {  // absolute, from 1
  return v().cells[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)];
}

// The characters putch acts on rather than shows.
bool control(unsigned char c) {
  return c <= '\r' && (c == '\n' || c == '\r' || c == '\b' || c == '\a');
}

void move_cursor(int abs_x, int abs_y) {
  if (v().cursor_x == abs_x && v().cursor_y == abs_y) return;
  v().cursor_x = abs_x;
  v().cursor_y = abs_y;
  ++v().generation;
  close_lane();
}

void move_rel(int x, int y) { move_cursor(g_con.left + x - 1, g_con.top + y - 1); }

// Video memory as bytes from cell `at` (counted row by row from the first):
// rows of the full width follow one another there.
unsigned char* bytes_at(Video& video, std::size_t at) {
  static_assert(sizeof video.cells == sizeof(Cell) * kColumns * kMaxRows);
  return reinterpret_cast<unsigned char*>(&video.cells) + at * sizeof(Cell);
}

// Whether the n cells from `at` on are all c: the first is, and each is the
// same as the one after it (one memcmp over the run).
bool all_cells(const unsigned char* at, std::size_t n, Cell c) {
  if (n == 0) return true;
  Cell first;
  std::memcpy(&first, at, sizeof first);
  return first == c && std::memcmp(at, at + sizeof(Cell), (n - 1) * sizeof(Cell)) == 0;
}

// n cells from `at` on set to c: the first, then copies of what is set,
// doubling.
void set_cells(unsigned char* at, std::size_t n, Cell c) {
  if (n == 0) return;
  std::memcpy(at, &c, sizeof c);
  for (std::size_t done = 1; done < n;) {
    const std::size_t more = std::min(done, n - done);
    std::memcpy(at + done * sizeof(Cell), at, more * sizeof(Cell));
    done += more;
  }
}

// The cells of a rectangle (absolute, inclusive) set to c, with one change
// to the generation if any cell changed. Every clear of the screen or a
// window comes here: rows of the full width as one run, a window's a row
// at a time.
void fill(int left, int top, int right, int bottom, Cell c) {
  Video& video = v();
  const auto first = static_cast<std::size_t>(left - 1);
  const auto n = static_cast<std::size_t>(right - left + 1);
  const auto rows = static_cast<std::size_t>(bottom - top + 1);
  const std::size_t start = static_cast<std::size_t>(top - 1) * kColumns + first;
  const bool one_run = n == static_cast<std::size_t>(kColumns);
  const std::size_t runs = one_run ? 1 : rows, each = one_run ? rows * n : n;
  bool changed = false;
  for (std::size_t i = 0; i < runs; ++i) {
    unsigned char* run = bytes_at(video, start + i * kColumns);
    if (all_cells(run, each, c)) continue;
    set_cells(run, each, c);
    changed = true;
  }
  if (changed) ++video.generation;
}

// Output to the rectangle goes to the watched window, and somebody listens.
// (The windows differ most often in their top row.)
bool watching(int left, int top, int right, int bottom) {
  return g_watch.on && top == g_watch.top && left == g_watch.left && right == g_watch.right &&
         bottom == g_watch.bottom && events::anyone_listening();
}

bool watching() { return watching(g_con.left, g_con.top, g_con.right, g_con.bottom); }

// The pending line is told as the screen now shows it.
void end_line() {
  if (g_watch.row == 0) return;
  const auto& cells = v().cells[static_cast<std::size_t>(g_watch.row - 1)];
  char text[kColumns + 1];
  int n = 0;
  for (int x = g_watch.left; x <= g_watch.right; ++x)
    text[n++] = static_cast<char>(cells[static_cast<std::size_t>(x - 1)].ch);
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
  const int colour = g_watch.colour;
  g_watch.row = 0;
  g_watch.colour = -1;
  if (n == 0) return;
  events::Event e;
  e.kind = events::Kind::kMessage;
  e.text = std::string_view(text, static_cast<std::size_t>(n));
  e.colour = colour;
  events::report(e);
}

// Text goes onto line `row` of the watched window in `attr`.
void note_written_on(int row, std::uint8_t attr) {
  if (g_watch.row != row) end_line();
  g_watch.row = row;
  if (attr != g_watch.normal && g_watch.colour < 0) g_watch.colour = attr;
}

// Text goes onto the cursor's line of the current window in `attr`.
void note_written(std::uint8_t attr) {
  if (watching()) note_written_on(v().cursor_y, attr);
}

// The cursor's line ends here (line feed, return, wrap, clear).
void note_line_end() {
  if (g_watch.row == 0 || !watching()) return;
  end_line();
  close_lane();
}

// Row by row: a busy message window scrolls every few dozen characters.
void scroll_up() {
  const auto l = static_cast<std::size_t>(g_con.left - 1);
  const auto r = static_cast<std::size_t>(g_con.right);
  for (int y = g_con.top; y < g_con.bottom; ++y) {
    auto& row = v().cells[static_cast<std::size_t>(y - 1)];
    const auto& below = v().cells[static_cast<std::size_t>(y)];
    std::copy(below.begin() + l, below.begin() + r, row.begin() + l);
  }
  // The new last line as a run of copies, not a cell at a time.
  set_cells(bytes_at(v(), static_cast<std::size_t>(g_con.bottom - 1) * kColumns + l), r - l,
            Cell{' ', g_con.attr});
  ++v().generation;
}

void line_feed() {
  note_line_end();
  if (rel_y() >= height()) {
    scroll_up();
  } else {
    move_rel(rel_x(), rel_y() + 1);
  }
}

void set_mode_rows(int rows) {
  end_line();
  close_lane();
  if (v().rows != rows) {
    v().rows = rows;
    ++v().generation;
  }
  g_con = Console{1, 1, kColumns, rows, kNormalAttr};
  fill(1, 1, kColumns, kMaxRows, Cell{' ', kNormalAttr});
  move_cursor(1, 1);
  if (v().cursor != CursorShape::Normal) {
    v().cursor = CursorShape::Normal;
    ++v().generation;
  }
}

}  // namespace

void textmode(TextMode mode) { set_mode_rows(mode == TextMode::C4350 ? kMaxRows : 25); }

namespace {

// False, and nothing changed, for a rectangle that is empty once clamped.
bool set_window(int left, int top, int right, int bottom) {
  left = std::clamp(left, 1, kColumns);
  right = std::clamp(right, 1, kColumns);
  top = std::clamp(top, 1, v().rows);
  bottom = std::clamp(bottom, 1, v().rows);
  if (left > right || top > bottom) return false;
  close_lane();
  g_con.left = left;
  g_con.top = top;
  g_con.right = right;
  g_con.bottom = bottom;
  return true;
}

}  // namespace

void window(int left, int top, int right, int bottom) {
  if (set_window(left, top, right, bottom)) move_rel(1, 1);
}

void window_at(int left, int top, int right, int bottom, int x, int y) {
  if (!set_window(left, top, right, bottom)) {
    gotoxy(x, y);
  } else if (x < 1 || y < 1 || x > width() || y > height()) {
    move_rel(1, 1);
  } else {
    move_rel(x, y);
  }
}

View view() {
  return View{g_con.left,   g_con.top,    g_con.right, g_con.bottom,
              v().cursor_x, v().cursor_y, v().rows};
}

bool set_view(const View& view, std::uint8_t attr) {
  if (view.rows != v().rows) return false;
  close_lane();
  g_con.left = view.left;
  g_con.top = view.top;
  g_con.right = view.right;
  g_con.bottom = view.bottom;
  g_con.attr = attr;
  move_cursor(view.x, view.y);
  return true;
}

namespace detail {
Lane g_lane;
}  // namespace detail

namespace {

// A lane into row y of the watched window: the attribute written there
// without a note, if any.
void set_quiet(detail::Lane& lane, int tag) {
  lane.tag = lane.noted_tag = -1;
  if (g_watch.row == lane.y && g_watch.colour >= 0) {
    lane.tag = tag;
  } else {
    lane.noted_tag = tag;
    lane.quiet = g_watch.row == lane.y ? g_watch.normal : 0x100;
  }
}

}  // namespace

bool aim(const View& view, int tag) {
  detail::Lane& lane = detail::g_lane;
  lane = detail::Lane{};
  if (view.rows != v().rows || view.x < view.left || view.x > view.right || view.y < view.top ||
      view.y > view.bottom) {
    return false;
  }
  lane.at = &cell(view.x, view.y);
  lane.end = &cell(view.right, view.y);
  lane.y = view.y;
  const bool watched = g_watch.on && view.top == g_watch.top && view.left == g_watch.left &&
                       view.right == g_watch.right && view.bottom == g_watch.bottom;
  if (watched) {
    set_quiet(lane, tag);
  } else {
    lane.tag = tag;
  }
  return true;
}

bool put_at(int tag, std::uint8_t attr, std::uint8_t c) {
  detail::Lane& lane = detail::g_lane;
  if (!aimed(tag) || !lane.end || lane.at >= lane.end || control(c)) return false;
  Cell* const at = lane.at;
  const bool note = lane.noted_tag == tag && lane.quiet != attr && events::anyone_listening();
  if (note) note_written_on(lane.y, attr);
  *at = Cell{c, attr};
  ++v().generation;
  // A listener told of the line ended may have changed the console.
  if (lane.end != nullptr && lane.at == at) {
    ++lane.at;
    if (note) set_quiet(lane, tag);
  }
  return true;
}

void textcolor(int colour) {
  close_lane();
  g_con.attr = static_cast<std::uint8_t>((g_con.attr & 0x70) | (colour & 0x8F));
}

void textbackground(int colour) {
  close_lane();
  g_con.attr = static_cast<std::uint8_t>((g_con.attr & 0x8F) | ((colour & 0x07) << 4));
}

void textattr(std::uint8_t attr) {
  if (g_con.attr == attr) return;
  close_lane();
  g_con.attr = attr;
}
std::uint8_t gettextattr() { return g_con.attr; }

void clrscr() {
  note_line_end();
  fill(g_con.left, g_con.top, g_con.right, g_con.bottom, Cell{' ', g_con.attr});
  move_rel(1, 1);
}

void gotoxy(int x, int y) {
  if (x < 1 || y < 1 || x > width() || y > height()) return;
  move_rel(x, y);
}

int wherex() { return rel_x(); }
int wherey() { return rel_y(); }

void setcursortype(CursorShape shape) {
  if (v().cursor == shape) return;
  v().cursor = shape;
  ++v().generation;
}

namespace {

// A character at the cursor, which moves on, wrapping at the window's last
// column (x == right). The monitors show each byte through here.
void put_char(std::uint8_t byte) {
  note_written(g_con.attr);
  Video& video = v();
  const int x = video.cursor_x;
  Cell& target = cell(x, video.cursor_y);
  const Cell now{byte, g_con.attr};
  if (!(target == now)) {
    target = now;
    ++video.generation;
  }
  if (x < g_con.right) {
    video.cursor_x = x + 1;
    ++video.generation;
    close_lane();
  } else {
    move_rel(1, rel_y());
    line_feed();
  }
}

}  // namespace

void putch(int c) {
  const auto byte = static_cast<std::uint8_t>(c & 0xFF);
  if (byte <= '\r') {
    switch (byte) {
      case '\n':
        line_feed();
        return;
      case '\r':
        note_line_end();
        move_rel(1, rel_y());
        return;
      case '\b':
        if (rel_x() > 1) move_rel(rel_x() - 1, rel_y());
        return;
      case '\a':
        return;
      default:
        break;
    }
  }
  put_char(byte);
}

namespace {

// What putch does for each byte in turn. A run of characters that ends
// before the last column of the cursor's line goes straight into video
// memory, with one change to the generation if it changed anything; the
// rest, controls and the characters that wrap, one at a time. The menu and
// the monitors draw most of their lines through here.
void put_text(const unsigned char* s, std::size_t n) {
  while (n > 0) {
    const int x = rel_x();
    const std::size_t room = x >= 1 && x < width() ? static_cast<std::size_t>(width() - x) : 0;
    const std::size_t most = std::min(room, n);
    if (most == 0 || control(*s)) {
      putch(*s++);
      --n;
      continue;
    }
    const std::uint8_t attr = g_con.attr;
    note_written(attr);
    Cell* at = &cell(v().cursor_x, v().cursor_y);
    bool changed = false;
    std::size_t run = 0;
    for (; run < most && !control(s[run]); ++run) {
      const Cell c{s[run], attr};
      changed |= !(at[run] == c);
      at[run] = c;
    }
    if (changed) ++v().generation;
    move_rel(x + static_cast<int>(run), rel_y());
    s += run;
    n -= run;
  }
}

}  // namespace

void cputs(const char* s) {
  if (!s) return;
  put_text(reinterpret_cast<const unsigned char*>(s), std::strlen(s));
}

int cprintf(const char* format, ...) {
  char buffer[kCprintfBuffer];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return n;
  const int shown = std::min(n, static_cast<int>(sizeof buffer) - 1);
  put_text(reinterpret_cast<const unsigned char*>(buffer), static_cast<std::size_t>(shown));
  return shown;
}

void watch_lines(int left, int top, int right, int bottom, std::uint8_t normal) {
  end_line();
  close_lane();
  g_watch = Watch{true, left, top, right, bottom, normal, 0, -1};
}

namespace detail {

void reset_console() {
  set_mode_rows(25);
  g_watch = Watch{};
}

}  // namespace detail

}  // namespace platform
