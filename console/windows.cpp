#include "console/windows.h"

#include <cstring>
#include <initializer_list>

#include "platform/conio.h"

namespace console {

WINCOL wind[4];
std::int16_t awind;

namespace detail {
std::uint8_t g_attr[4];
}  // namespace detail

namespace {

constexpr int kFrameColour = kCyan;  // on black
constexpr unsigned char kHLine = 0xC4, kVLine = 0xB3;
constexpr unsigned char kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9,
                        kLeftT = 0xC3, kRightT = 0xB4, kTopT = 0xC2, kBottomT = 0xC1;

bool valid(std::int16_t nr) { return nr >= 0 && nr <= 3; }

void put_at(int x, int y, unsigned char c) {
  platform::gotoxy(x, y);
  platform::putch(c);
}

void text_at(int x, int y, const char* s) {
  platform::gotoxy(x, y);
  platform::cputs(s);
}

// The rows of the text mode when win_change left each window in its own
// rectangle: on the way back that view (the window's rectangle and its
// kept cursor) is set again without the checks of window_at. 0: left from
// another rectangle, or set up since.
int g_rows[4];

// The active window keeps where the cursor is.
inline void leave() {
  if (!valid(awind)) return;
  const platform::View now = platform::view();
  WINCOL& w = wind[awind];
  w.x = static_cast<std::int16_t>(now.x - now.left + 1);
  w.y = static_cast<std::int16_t>(now.y - now.top + 1);
  const bool own = now.left == w.l && now.top == w.t && now.right == w.r && now.bottom == w.b;
  g_rows[awind] = own ? now.rows : 0;
}

// What textbackground(bc) and then textcolor(tc) make of any attribute.
std::uint8_t colours(const WINCOL& w) {
  return static_cast<std::uint8_t>(((w.bc & 0x07) << 4) | (w.tc & 0x8F));
}

void select(std::int16_t nr) {
  const WINCOL& w = wind[nr];
  platform::window(w.l, w.t, w.r, w.b);
  win_color(nr);
}

}  // namespace

void scr_init() {
  platform::textmode(platform::TextMode::C4350);
  crsr(0);
  platform::window(1, 1, 80, 50);
  platform::textbackground(0);
  platform::textcolor(kFrameColour);
  platform::clrscr();

  // Each rule goes in as one run of text: the same cells as one character
  // at a time, without a call per cell.
  char rule[81];
  std::memset(rule, kHLine, 80);
  rule[80] = '\0';
  for (int y : {1, 10, 19, 49}) text_at(1, y, rule);
  for (int y = 2; y <= 48; ++y) {
    put_at(1, y, kVLine);
    put_at(80, y, kVLine);
  }
  for (int y = 20; y <= 48; ++y) put_at(57, y, kVLine);

  put_at(1, 1, kTopLeft);
  put_at(80, 1, kTopRight);
  put_at(1, 49, kBottomLeft);
  put_at(80, 49, kBottomRight);
  put_at(1, 10, kLeftT);
  put_at(1, 19, kLeftT);
  put_at(80, 10, kRightT);
  put_at(80, 19, kRightT);
  put_at(57, 19, kTopT);
  put_at(57, 49, kBottomT);

  text_at(10, 1, " EMPFANG ");
  text_at(10, 10, " SENDEN ");
  text_at(10, 19, " MELDUNG ");
  text_at(62, 19, " MENUE ");
}

void win_init(std::int16_t nr, std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b,
              std::int16_t bc, std::int16_t tc) {
  if (!valid(nr)) return;
  platform::close_lane();  // the only ways the active window changes
  wind[nr] = WINCOL{1, 2, l, t, r, b, bc, tc};
  g_rows[nr] = 0;
  detail::g_attr[nr] = colours(wind[nr]);
  select(nr);
  platform::clrscr();
  awind = nr;
}

void win_color(std::int16_t nr) {
  if (!valid(nr)) return;
  platform::textattr(colours(wind[nr]));
}

void win_clear(std::int16_t nr) {
  if (!valid(nr)) return;
  platform::close_lane();
  leave();
  awind = nr;
  g_rows[nr] = 0;
  select(nr);
  platform::clrscr();
  wind[nr].x = 1;
  wind[nr].y = 2;
  platform::gotoxy(1, 2);
}

void win_change(std::int16_t nr) {
  if (!valid(nr)) return;
  platform::close_lane();
  leave();
  awind = nr;
  // The monitor switches windows twice for every character, mostly back to
  // the view a window was left as.
  const WINCOL& w = wind[nr];
  if (platform::set_view(
          platform::View{w.l, w.t, w.r, w.b, w.l + w.x - 1, w.t + w.y - 1, g_rows[nr]},
          detail::g_attr[nr])) {
    return;
  }
  platform::window_at(w.l, w.t, w.r, w.b, w.x, w.y);
  platform::textattr(colours(w));
}

namespace detail {

// win_put where the lane is not nr's, no longer holds or has a line to
// note: the checks, the character, and what the way back leaves in the
// active window.
bool put_checked(std::int16_t nr, std::uint8_t c, int colour) {
  if (!valid(nr) || !valid(awind) || nr == awind) return false;
  const platform::View now = platform::view();
  WINCOL& a = wind[awind];
  // Back from nr, win_change would set the active window's kept view.
  if (now.left != a.l || now.top != a.t || now.right != a.r || now.bottom != a.b) return false;
  WINCOL& w = wind[nr];
  if (!platform::aim(platform::View{w.l, w.t, w.r, w.b, w.l + w.x - 1, w.t + w.y - 1, g_rows[nr]},
                     nr) ||
      !platform::put_at(nr, in_colour(g_attr[nr], colour), c)) {
    return false;
  }
  ++w.x;
  // What the way there and back leaves in the active window (leave() and
  // set_view()): its place noted, its own colours.
  a.x = static_cast<std::int16_t>(now.x - now.left + 1);
  a.y = static_cast<std::int16_t>(now.y - now.top + 1);
  g_rows[awind] = now.rows;
  // Mostly the attribute as it is, which leaves the lane open.
  platform::textattr(g_attr[awind]);
  return true;
}

}  // namespace detail

void crsr(std::int16_t i) {
  switch (i) {
    case 0:
      platform::setcursortype(platform::CursorShape::None);
      break;
    case 1:
      platform::setcursortype(platform::CursorShape::Solid);
      break;
    case 2:
      platform::setcursortype(platform::CursorShape::Normal);
      break;
    default:
      break;
  }
}

void open_screen() {
  scr_init();
  win_init(kReceiveWindow, 2, 2, 79, 9, kBlack, kGreen);
  win_init(kSendWindow, 2, 11, 79, 18, kBlack, kMagenta);
  win_init(kMessageWindow, 2, 20, 56, 48, kLightGrey, kBlack);
  // The messages are what a record of the run keeps of the screen.
  const WINCOL& m = wind[kMessageWindow];
  platform::watch_lines(m.l, m.t, m.r, m.b, static_cast<std::uint8_t>(m.bc << 4 | m.tc));
  win_init(kMenuWindow, 58, 20, 79, 48, kLightCyan, kBlack);
}

std::int16_t msg_open() {
  const std::int16_t lw = awind;
  win_change(kMessageWindow);
  return lw;
}

void msg_close(std::int16_t lw) {
  win_color(kMessageWindow);
  win_change(lw);
}

}  // namespace console
