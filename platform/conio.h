// Text console of the emulated PC: an output window with its own cursor,
// colours, and output with wrapping and scrolling, all writing video memory.
// Positions are counted from 1. "\n" moves down one line without returning,
// "\r" returns to column 1 without moving down.
#pragma once
#include <cstdint>

namespace platform {

enum class TextMode { C80 = 3, C4350 = 64 };  // 80 x 25, 80 x 50
enum class CursorShape { None, Solid, Normal };

void textmode(TextMode mode);  // also resets the window to the whole screen
void window(int left, int top, int right, int bottom);  // absolute; cursor to (1,1)
// window() and then gotoxy(x, y), the cursor moved once: a switch between
// windows that ends where it began changes nothing on screen.
void window_at(int left, int top, int right, int bottom, int x, int y);
// The output window and the cursor (absolute) as they stand, in a text
// mode of `rows` rows: what a switch between windows keeps of the one it
// leaves.
struct View {
  int left, top, right, bottom;
  int x, y;
  int rows;
};
View view();
// A view() made current again, and textattr(attr), the cursor moved once;
// false, and nothing changed, when the text mode's rows are not the view's.
bool set_view(const View& view, std::uint8_t attr);
// Characters put straight into a view that need not be the current one:
// platform/video.h (aim, put_at).
void textcolor(int colour);       // keeps bits 0-3 and 7
void textbackground(int colour);  // keeps bits 0-2
void textattr(std::uint8_t attr);
std::uint8_t gettextattr();
void clrscr();              // current attribute, cursor to (1,1)
void gotoxy(int x, int y);  // relative to the window; ignored outside it
int wherex();
int wherey();
void setcursortype(CursorShape shape);
void putch(int c);  // low byte, code page 437
void cputs(const char* s);
// printf-style into the window; the text is cut at 512 bytes.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The lines written while the window is this rectangle are reported to the
// event listeners (platform/events.h, kind kMessage) as each is ended: by
// "\n", "\r", a wrap, a scroll, a clear, output that moves to another line
// or a new text mode. The text is the line as it then stands on the screen,
// without trailing blanks; a blank line is not reported. A line written in
// an attribute other than `normal` carries the first such attribute.
void watch_lines(int left, int top, int right, int bottom, std::uint8_t normal);

}  // namespace platform
