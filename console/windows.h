// The screen frame and its four fixed windows, each continuing its output
// where it last stopped; the window numbers and the PC's text colours.
#pragma once
#include <cstdint>

#include "platform/video.h"

namespace console {

// Fixed windows, by number.
inline constexpr std::int16_t kReceiveWindow = 0;  // " EMPFANG "
inline constexpr std::int16_t kSendWindow = 1;     // " SENDEN "
inline constexpr std::int16_t kMessageWindow = 2;  // " MELDUNG "
inline constexpr std::int16_t kMenuWindow = 3;     // " MENUE "

// Standard PC text colours.
inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                     kLightGrey = 7, kLightCyan = 11, kYellow = 14, kWhite = 15;

struct WINCOL {
  std::int16_t x, y;        // own cursor, relative, from 1
  std::int16_t l, t, r, b;  // rectangle on the screen, inclusive
  std::int16_t bc, tc;      // background and text colour
};

// Written by the window operations below only.
extern WINCOL wind[4];
extern std::int16_t awind;  // active window

// 80 x 50 text mode and the frame with the four window titles.
void scr_init();
// Sets window nr's rectangle and colours, clears it and makes it active.
void win_init(std::int16_t nr, std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b,
              std::int16_t bc, std::int16_t tc);
void win_color(std::int16_t nr);  // window nr's own colours become the current ones
// Clears window nr and makes it active, its cursor at the start of line 2;
// the cursor of the window left is kept.
void win_clear(std::int16_t nr);
// Makes window nr active where its output last stopped; the cursor of the
// window left is kept.
void win_change(std::int16_t nr);
namespace detail {
// Window nr's colours as an attribute, made once when it is set up.
extern std::uint8_t g_attr[4];
// What textcolor(colour) makes of a window's own colours; -1 leaves them.
inline std::uint8_t in_colour(std::uint8_t own, int colour) {
  return static_cast<std::uint8_t>(colour < 0 ? own : (own & 0x70) | (colour & 0x8F));
}
bool put_checked(std::int16_t nr, std::uint8_t c, int colour);
}  // namespace detail

// What win_change(nr), textcolor(colour) (-1: the window's own colours),
// putch(c) and win_change back to the active window leave, for a printable
// c that does not wrap, without the switches; false, and nothing done,
// where that shortcut does not hold (nr is the active window, the active
// one was left outside its rectangle, c would wrap): the caller switches.
// The checks are made once for the characters that follow for the same
// window, until anything else is done on the screen: those go straight
// into the window's cells.
inline bool win_put_plain(std::int16_t nr, std::uint8_t c, int colour);
inline bool win_put(std::int16_t nr, std::uint8_t c, int colour) {
  return win_put_plain(nr, c, colour) || detail::put_checked(nr, c, colour);
}
// win_put where it takes no call (the checks were made for the character
// before, and it needs no note to the watched window's line); false, and
// nothing done, otherwise.
inline bool win_put_plain(std::int16_t nr, std::uint8_t c, int colour) {
  // (nr & 3: a number that is no window's is no lane's either.)
  if (!platform::put_plain(nr, detail::in_colour(detail::g_attr[nr & 3], colour), c)) return false;
  ++wind[nr].x;
  return true;
}

// Cursor shape: 0 hidden, 1 solid block, 2 normal underline.
void crsr(std::int16_t i);

// The frame and the four windows as the program starts; the menu window
// ends active.
void open_screen();

// The decoder frame: the message window becomes active (returning the window
// that was), and afterwards back to that window with the message window's
// own colours restored.
std::int16_t msg_open();
void msg_close(std::int16_t lw);

}  // namespace console
