#include "console/windows.h"

#include <cstring>
#include <initializer_list>

#include "platform/conio.h"

namespace console {

WINCOL wind[4];
std::int16_t awind;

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

// Where win_change left each window's cursor (absolute) when it was in the
// window's own rectangle, with the rows of the text mode then: on the way
// back that view is set again without the checks of window_at. Rows 0: left
// from another rectangle, or set up since. And its colours as an attribute,
// made once.
struct Kept {
  int x, y, rows;
  std::uint8_t attr;
};
Kept g_kept[4];

// Where the last win_put went, aimed once: the next character for the same
// window, in any colour, goes there while the console is as win_put left it,
// with nothing of the active window to note again. nr -1: none, as after any
// switch, clear or set-up, the only ways the active window changes.
struct Direct {
  std::int16_t nr = -1;
  platform::Spot spot{};
};
Direct g_direct;

// The active window keeps where the cursor is.
inline void leave() {
  if (!valid(awind)) return;
  const platform::View now = platform::view();
  WINCOL& w = wind[awind];
  w.x = static_cast<std::int16_t>(now.x - now.left + 1);
  w.y = static_cast<std::int16_t>(now.y - now.top + 1);
  const bool own = now.left == w.l && now.top == w.t && now.right == w.r && now.bottom == w.b;
  Kept& k = g_kept[awind];
  k.x = now.x;
  k.y = now.y;
  k.rows = own ? now.rows : 0;
}

// What textcolor(colour) makes of a window's own colours; -1 leaves them.
std::uint8_t in_colour(std::uint8_t own, int colour) {
  return static_cast<std::uint8_t>(colour < 0 ? own : (own & 0x70) | (colour & 0x8F));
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
  g_direct.nr = -1;
  wind[nr] = WINCOL{1, 2, l, t, r, b, bc, tc};
  g_kept[nr] = Kept{0, 0, 0, colours(wind[nr])};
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
  g_direct.nr = -1;
  leave();
  awind = nr;
  g_kept[nr].rows = 0;
  select(nr);
  platform::clrscr();
  wind[nr].x = 1;
  wind[nr].y = 2;
  platform::gotoxy(1, 2);
}

void win_change(std::int16_t nr) {
  if (!valid(nr)) return;
  g_direct.nr = -1;
  leave();
  awind = nr;
  // The monitor switches windows twice for every character, mostly back to
  // the view a window was left as.
  const WINCOL& w = wind[nr];
  const Kept& k = g_kept[nr];
  if (platform::set_view(platform::View{w.l, w.t, w.r, w.b, k.x, k.y, k.rows}, k.attr)) return;
  platform::window_at(w.l, w.t, w.r, w.b, w.x, w.y);
  platform::textattr(colours(w));
}

namespace {

// win_put where no spot was aimed yet, or it no longer holds: the checks,
// the character, and what the way back leaves in the active window. Apart,
// so that the way through a spot stays a few instructions.
[[gnu::noinline]] bool put_checked(std::int16_t nr, std::uint8_t c, int colour) {
  if (!valid(nr) || !valid(awind) || nr == awind) return false;
  const platform::View now = platform::view();
  WINCOL& a = wind[awind];
  // Back from nr, win_change would set the active window's kept view.
  if (now.left != a.l || now.top != a.t || now.right != a.r || now.bottom != a.b) return false;
  Kept& k = g_kept[nr];
  WINCOL& w = wind[nr];
  const std::uint8_t attr = in_colour(k.attr, colour);
  platform::Spot& spot = g_direct.spot;
  g_direct.nr = -1;
  if (!platform::aim(platform::View{w.l, w.t, w.r, w.b, k.x, k.y, k.rows}, spot) ||
      !platform::put_at(spot, attr, c)) {
    return false;
  }
  k.x = spot.x;
  w.x = static_cast<std::int16_t>(spot.x - w.l + 1);
  // What the way there and back leaves in the active window (leave() and
  // set_view()): its place noted, its own colours.
  a.x = static_cast<std::int16_t>(now.x - now.left + 1);
  a.y = static_cast<std::int16_t>(now.y - now.top + 1);
  Kept& back = g_kept[awind];
  back.x = now.x;
  back.y = now.y;
  back.rows = now.rows;
  // Mostly the attribute as it is, which leaves the spot good.
  platform::textattr(back.attr);
  g_direct.nr = nr;
  return true;
}

}  // namespace

bool win_put(std::int16_t nr, std::uint8_t c, int colour) {
  if (nr == g_direct.nr && platform::put_at(g_direct.spot, in_colour(g_kept[nr].attr, colour), c)) {
    g_kept[nr].x = g_direct.spot.x;
    ++wind[nr].x;
    return true;
  }
  return put_checked(nr, c, colour);
}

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
