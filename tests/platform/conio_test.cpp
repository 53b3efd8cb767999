// Text console: windows, cursor, colours, wrapping and scrolling in video memory.
#include "platform/conio.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/headless.h"
#include "platform/video.h"

namespace {

using namespace platform;
using platform::testing::Headless;

// Every test on this fixture starts in the 50-row mode. The headless machine is a member, so it
// exists before SetUp sets the mode.
class Console : public ::testing::Test {
 protected:
  void SetUp() override { textmode(TextMode::C4350); }
  Headless h;
};

// A small window, a colour and some text are set first, so that the test sees textmode undo each
// of them: blank cells, attribute 0x07 and the cursor at 1,1.
TEST_F(Console, TextModeSetsRowsAndClearsTheScreen) {
  window(5, 5, 20, 10);
  textattr(0x1E);
  clrscr();
  cputs("x");
  textmode(TextMode::C80);
  EXPECT_EQ(video().rows, 25);
  EXPECT_EQ(h.ch(5, 5), ' ');
  EXPECT_EQ(h.attr(5, 5), 0x07);
  EXPECT_EQ(video().cursor_x, 1);
  EXPECT_EQ(video().cursor_y, 1);
  // If the window from 5,5 to 20,10 were still in force, column 80 would lie outside it and the
  // call would be ignored.
  gotoxy(80, 25);
  EXPECT_EQ(wherex(), 80) << "window is the whole screen again";
  textmode(TextMode::C4350);
  EXPECT_EQ(video().rows, 50);
  gotoxy(80, 50);
  EXPECT_EQ(wherey(), 50);
}

// Window coordinates count from 1, so column 3, row 2 of a window at 10,20 is the screen cell
// 10+3-1, 20+2-1, that is 12,21. wherex and wherey stay relative while video() holds the absolute
// cursor.
TEST_F(Console, WindowIsAbsoluteAndPositionsRelative) {
  window(10, 20, 30, 25);
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 1);
  EXPECT_EQ(video().cursor_x, 10);
  EXPECT_EQ(video().cursor_y, 20);
  gotoxy(3, 2);
  putch('Q');
  EXPECT_EQ(h.ch(12, 21), 'Q');
  EXPECT_EQ(wherex(), 4);
  EXPECT_EQ(wherey(), 2);
  EXPECT_EQ(video().cursor_x, 13);
}

// The window is 21 columns by 6 rows, so 22 and 7 are each one too far. A bad coordinate discards
// the whole move, the valid half included; 21,6 is the last cell that is accepted.
TEST_F(Console, GotoxyOutsideTheWindowIsIgnored) {
  window(10, 20, 30, 25);
  gotoxy(5, 3);
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {22, 1}, {1, 7}, {-1, -1}}) {
    gotoxy(x, y);
    EXPECT_EQ(wherex(), 5) << x << "," << y;
    EXPECT_EQ(wherey(), 3) << x << "," << y;
  }
  gotoxy(21, 6);
  EXPECT_EQ(video().cursor_x, 30);
  EXPECT_EQ(video().cursor_y, 25);
}

// window_at is window and then gotoxy, with one cursor move: a switch
// that ends where the cursor was changes nothing.
struct WindowAtCase {
  const char* name;
  int l, t, r, b, x, y;
};

// Each case is done first with window and gotoxy, which give the expected cursor, and then with
// window_at from the same start. In the case right of the window, column 22 exceeds its width of
// 21, so gotoxy is ignored and the cursor stays at the window's home. In the empty case the left
// edge 30 is beyond the right edge 10, so the window 2,2 to 60,40 stays and 2,2 is counted in that
// one.
TEST_F(Console, WindowAtIsWindowThenGotoxy) {
  const WindowAtCase cases[] = {
      {"inside", 10, 5, 30, 12, 4, 3},
      {"the last cell", 10, 5, 30, 12, 21, 8},
      {"right of it: the window's home", 10, 5, 30, 12, 22, 3},
      {"below it", 10, 5, 30, 12, 4, 9},
      {"left of it", 10, 5, 30, 12, 0, 3},
      {"above it", 10, 5, 30, 12, 4, -1},
      {"the whole screen", 1, 1, 80, 50, 80, 50},
      {"the rectangle as it is", 2, 2, 60, 40, 9, 4},
      {"clamped", 70, 45, 99, 99, 11, 6},
      {"clamped at the top left", -3, 0, 5, 4, 2, 2},
      {"empty: the window stays", 30, 5, 10, 12, 2, 2},
  };
  for (const WindowAtCase& c : cases) {
    SCOPED_TRACE(c.name);
    window(2, 2, 60, 40);
    gotoxy(7, 7);
    window(c.l, c.t, c.r, c.b);
    gotoxy(c.x, c.y);
    const int x = video().cursor_x, y = video().cursor_y;
    // An equal cursor does not prove an equal window, but writing does. In the last cell of 10,5
    // to 30,12 the "a" scrolls the window and the "b" lands at its left edge, leaving the cursor
    // at 11,12.
    cputs("ab");  // where the window's text goes
    const int after_x = video().cursor_x, after_y = video().cursor_y;

    window(2, 2, 60, 40);
    gotoxy(7, 7);
    window_at(c.l, c.t, c.r, c.b, c.x, c.y);
    EXPECT_EQ(video().cursor_x, x);
    EXPECT_EQ(video().cursor_y, y);
    cputs("ab");
    EXPECT_EQ(video().cursor_x, after_x);
    EXPECT_EQ(video().cursor_y, after_y);
  }
  window(10, 5, 30, 12);
  gotoxy(4, 3);
  // The cursor goes from 13,7 to 1,1 and back. A plain window call would stop at the home 10,5 on
  // the way back, and that extra move would count as a third change.
  const std::uint64_t generation = video().generation;
  window_at(1, 1, 80, 50, 1, 1);
  window_at(10, 5, 30, 12, 4, 3);
  EXPECT_EQ(video().generation, generation + 2) << "one move each";
}

// A view is set again as it was taken, with one cursor move, and not in a
// text mode of other rows.
TEST_F(Console, ViewIsSetAgainAsItWas) {
  // The view holds the cursor in screen coordinates: column 4, row 3 of this window is 13,7. It
  // also holds the number of rows, by which set_view can tell that the text mode has changed.
  window(10, 5, 30, 12);
  gotoxy(4, 3);
  const View kept = view();
  EXPECT_EQ(kept.x, 13);
  EXPECT_EQ(kept.y, 7);
  EXPECT_EQ(kept.rows, 50);
  window(2, 2, 60, 40);
  gotoxy(7, 7);
  const std::uint64_t generation = video().generation;
  EXPECT_TRUE(set_view(kept, 0x5E));
  EXPECT_EQ(video().generation, generation + 1);
  EXPECT_EQ(wherex(), 4);
  EXPECT_EQ(wherey(), 3);
  cputs("ab");
  EXPECT_EQ(h.ch(13, 7), 'a');
  EXPECT_EQ(h.attr(14, 7), 0x5E);
  // Column 22 is outside the restored window, so the cursor stays where "ab" left it, at 4+2.
  gotoxy(22, 8);
  EXPECT_EQ(wherex(), 6) << "the window is 21 wide";
  textmode(TextMode::C80);
  // The view was taken with 50 rows and the screen now has 25. The refusal must change nothing,
  // neither the cursor nor the attribute.
  EXPECT_FALSE(set_view(kept, 0x1F));
  EXPECT_EQ(video().cursor_x, 1);
  EXPECT_EQ(video().cursor_y, 1);
  EXPECT_EQ(gettextattr(), 0x07);
}

// The right and bottom edges are cut to 80 and 50, which leaves 11 columns and 6 rows. So 11,6 is
// the screen's corner and column 12 is ignored.
TEST_F(Console, WindowIsClampedToTheScreen) {
  window(70, 45, 95, 60);
  gotoxy(11, 6);
  EXPECT_EQ(video().cursor_x, 80);
  EXPECT_EQ(video().cursor_y, 50);
  gotoxy(12, 1);
  EXPECT_EQ(wherex(), 11) << "column 81 is off the screen";
}

// Ten characters in a window 4 wide fill two rows and leave "ij" in the third. Then "kl" fills the
// last row and scrolls, and "mnop" fills it and scrolls again, so the last row is blank and the
// cursor waits at its start.
TEST_F(Console, OutputWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  window(2, 2, 5, 4);  // 4 x 3
  textattr(0x2F);
  clrscr();
  cputs("abcdefghij");
  EXPECT_EQ(h.text(2, 2, 5, 4), "abcd\nefgh\nij  ");
  EXPECT_EQ(wherex(), 3);
  EXPECT_EQ(wherey(), 3);
  textattr(0x41);
  cputs("klmnop");
  // Filling the last cell of the window moves on at once: the window scrolls twice.
  EXPECT_EQ(h.text(2, 2, 5, 4), "ijkl\nmnop\n    ");
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 3);
  EXPECT_EQ(h.attr(2, 4), 0x41) << "the new line takes the current attribute";
  EXPECT_EQ(h.attr(2, 2), 0x2F) << "scrolled cells keep theirs";
  EXPECT_EQ(h.text(1, 1, 6, 1), "      ") << "outside the window untouched";
  EXPECT_EQ(h.text(1, 2, 1, 4), " \n \n ") << "nor the column left of it";
  EXPECT_EQ(h.ch(6, 4), ' ');
  // The scroll was already done when the row filled up, so this character goes into the empty row
  // without another one.
  putch('q');
  EXPECT_EQ(h.text(2, 2, 5, 4), "ijkl\nmnop\nq   ");
}

// Each string goes on from where the last one left the cursor. After "ab" the line feed keeps
// column 3, so "cd" stands under blanks; CR returns to column 1 of the same row; three BS from
// column 2 stop at column 1.
TEST_F(Console, ControlCharacters) {
  window(1, 1, 10, 2);
  cputs("ab\ncd");
  EXPECT_EQ(h.text(1, 1, 6, 2), "ab    \n  cd  ") << "LF goes down without returning";
  cputs("\rX");
  EXPECT_EQ(h.text(1, 2, 4, 2), "X cd");
  cputs("\b\b\bY\a");
  EXPECT_EQ(h.text(1, 2, 4, 2), "Y cd") << "BS stops at column 1, BEL writes nothing";
  EXPECT_EQ(wherex(), 2);
  cputs("\n");
  EXPECT_EQ(h.text(1, 1, 4, 2), "Y cd\n    ") << "LF on the last line scrolls";
  EXPECT_EQ(wherex(), 2);
  EXPECT_EQ(wherey(), 2);
}

// Strings go in as their characters one by one would: the same cells, the
// same cursor, wherever the run meets the window's edge.
TEST_F(Console, StringsAreTheirCharactersOneByOne) {
  const struct {
    int l, t, r, b;  // window
    int x, y;        // cursor in it
    std::string text;
  } cases[] = {
      {1, 1, 80, 50, 1, 1, "plain"},
      {10, 5, 20, 8, 8, 1, "wraps at the edge"},
      {10, 5, 20, 8, 1, 1, "exactly11ch"},
      {10, 5, 20, 8, 11, 2, "at the last column"},
      {1, 1, 10, 2, 4, 2, "scrolls the window, more than once over"},
      {3, 3, 12, 6, 2, 1, "a\nb\r\bc\a d\n\n\n\ne"},
      {1, 1, 80, 50, 79, 50, "\x80\xff\x01 and high bytes at the corner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts each way of writing from the same screen with text already on it, and returns the
    // video state by value, so that the next run cannot alter the one kept for comparison.
    auto draw = [&](auto&& write) {
      textmode(TextMode::C4350);
      cputs("underneath");
      window(c.l, c.t, c.r, c.b);
      textattr(0x1E);
      gotoxy(c.x, c.y);
      write();
      return video();
    };
    const Video one_by_one = draw([&] {
      // The cast keeps bytes such as 0xFF from reaching putch as negative numbers.
      for (char ch : c.text) putch(static_cast<unsigned char>(ch));
    });
    for (const Video& v :
         {draw([&] { cputs(c.text.c_str()); }), draw([&] { cprintf("%s", c.text.c_str()); })}) {
      EXPECT_EQ(v.cells, one_by_one.cells);
      EXPECT_EQ(v.cursor_x, one_by_one.cursor_x);
      EXPECT_EQ(v.cursor_y, one_by_one.cursor_y);
    }
  }
}

// The renderer and the idle detection take a clear of what is clear as no change.
TEST_F(Console, ClearingWhatIsClearIsNoChange) {
  // The first clear brings the cells and the cursor to their final state, so the second has
  // nothing to change. With 0x1F the cells are still blank but their attribute differs, and that
  // counts as a change.
  window(5, 5, 20, 10);
  textattr(0x1E);
  clrscr();
  const auto g = video().generation;
  clrscr();
  EXPECT_EQ(video().generation, g);
  textattr(0x1F);
  clrscr();
  EXPECT_GT(video().generation, g);
}

// Only the low byte of the argument counts: -0x3C ends in 0xC4, and 0x184 is cut to 0x84.
TEST_F(Console, HighBytesAreWrittenAsCharacters) {
  putch(0xC4);
  putch(-0x3C);  // the same byte from a signed char
  putch(0x184);
  EXPECT_EQ(h.ch(1, 1), 0xC4);
  EXPECT_EQ(h.ch(2, 1), 0xC4);
  EXPECT_EQ(h.ch(3, 1), 0x84);
}

struct ColourCase {
  int fg, bg;
  std::uint8_t attr;
};

class Colours : public ::testing::TestWithParam<ColourCase> {};

// The foreground takes the low four bits and the blink bit 0x80, the background takes three bits
// above the foreground. Setting the background second also shows that it leaves the blink bit
// alone.
TEST_P(Colours, AttributeBits) {
  Headless h;
  textattr(0x00);
  textcolor(GetParam().fg);
  textbackground(GetParam().bg);
  EXPECT_EQ(gettextattr(), GetParam().attr);
  putch('c');
  EXPECT_EQ(h.attr(1, 1), GetParam().attr);
  EXPECT_EQ(h.fg(1, 1), GetParam().attr & 0x0F);
}

// The larger values show what is masked off. Background 11 keeps 3, giving 0x30; 0x85 on 1 keeps
// colour 5 and the blink bit, giving 0x95; 0x7E on 0x3C keeps 14 and 4, giving 0x4E; 19 on 8 keeps
// 3 and 0.
INSTANTIATE_TEST_SUITE_P(Table, Colours,
                         ::testing::Values(ColourCase{2, 0, 0x02}, ColourCase{0, 7, 0x70},
                                           ColourCase{0, 11, 0x30}, ColourCase{15, 4, 0x4F},
                                           ColourCase{0x85, 1, 0x95}, ColourCase{0x7E, 0x3C, 0x4E},
                                           ColourCase{16 + 3, 8, 0x03}));

// A new colour replaces the old one and is not merged with it: 14 followed by 2 gives 2, where OR
// would have left 14.
TEST_F(Console, ColourChangesKeepTheOtherHalf) {
  textattr(0x00);
  textbackground(3);
  textcolor(14);
  textcolor(2);
  EXPECT_EQ(gettextattr(), 0x32);
  textbackground(0);
  EXPECT_EQ(gettextattr(), 0x02);
}

// Text inside and outside the window shows the limits of the clear: the "zz" goes, while the cell
// just right of the window and the first row keep what they had. The cursor returns to the
// window's home.
TEST_F(Console, ClrscrFillsTheWindowWithTheCurrentAttribute) {
  cputs("keep");
  window(3, 3, 6, 4);
  cputs("zz");
  textbackground(7);
  textcolor(0);
  clrscr();
  EXPECT_EQ(h.text(3, 3, 6, 4), "    \n    ");
  EXPECT_EQ(h.attr(3, 3), 0x70);
  EXPECT_EQ(h.attr(6, 4), 0x70);
  EXPECT_EQ(h.attr(7, 4), 0x07);
  EXPECT_EQ(h.row(1).substr(0, 4), "keep");
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 1);
}

TEST_F(Console, CprintfFormatsAndCutsAt511Bytes) {
  EXPECT_EQ(cprintf("%3d|%-4s|%02X", 7, "ab", 0x5), 11);
  EXPECT_EQ(h.row(1).substr(0, 12), "  7|ab  |05 ");
  window(1, 2, 80, 50);
  const std::string longtext(700, 'w');
  // The result is the number of bytes written after the cut, not the 700 asked for. From row 2 on,
  // 511 characters fill six rows of 80 and 31 cells of row 8, so column 32 there is still blank.
  EXPECT_EQ(cprintf("%s", longtext.c_str()), 511);
  EXPECT_EQ(h.row(8).substr(0, 31), std::string(31, 'w'));
  EXPECT_EQ(h.ch(32, 8), ' ');
}

// The generation rises when the cursor's shape or place or a cell really changes. Setting the same
// shape again, or going to 1,1 when already there, must leave it as it is.
TEST_F(Console, CursorShapeAndGeneration) {
  const auto g0 = video().generation;
  setcursortype(CursorShape::None);
  EXPECT_EQ(video().cursor, CursorShape::None);
  const auto g1 = video().generation;
  EXPECT_GT(g1, g0);
  setcursortype(CursorShape::None);
  gotoxy(1, 1);
  EXPECT_EQ(video().generation, g1) << "nothing changed";
  putch('a');
  EXPECT_GT(video().generation, g1);
  const auto g2 = video().generation;
  gotoxy(5, 5);
  EXPECT_GT(video().generation, g2) << "a cursor move is a change";
}

}  // namespace
