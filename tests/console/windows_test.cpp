#include "console/windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/conio.h"
#include "platform/testing/headless.h"
#include "platform/video.h"
#include "tests/support/heard.h"

namespace {

const std::string H = "\xC4";  // ─

std::string hline(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += H;
  return s;
}

// One frame row from its pieces. (Joined with append: g++ 12 at -O3 warns
// falsely about chains of `"..." + std::string`.)
std::string join(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s.append(p);
  return s;
}

class Screen : public ::testing::Test {
 protected:
  // The arguments are number, left, top, right, bottom, background and foreground, so 7 and 0 give
  // the attribute 0x70. Window 3 is set up last and is therefore the active one afterwards.
  void init_windows() {
    console::win_init(0, 2, 2, 79, 9, 0, 2);
    console::win_init(1, 2, 11, 79, 18, 0, 5);
    console::win_init(2, 2, 20, 56, 48, 7, 0);
    // Three bits of the background reach the attribute: 11 & 7 = 3, hence 0x30.
    console::win_init(3, 58, 20, 79, 48, 11, 0);
  }
  platform::testing::Headless hl;
};

TEST_F(Screen, FrameAndTitles) {
  console::scr_init();
  const std::string blank78(78, ' ');
  const std::string row1 = join({"\xDA", hline(8), " EMPFANG ", hline(61), "\xBF"});
  const std::string row10 = join({"\xC3", hline(8), " SENDEN ", hline(62), "\xB4"});
  const std::string row19 = join(
      {"\xC3", hline(8), " MELDUNG ", hline(38), "\xC2", hline(4), " MENUE ", hline(11), "\xB4"});
  const std::string upper = join({"\xB3", blank78, "\xB3"});
  const std::string lower =
      join({"\xB3", std::string(55, ' '), "\xB3", std::string(22, ' '), "\xB3"});
  const std::string row49 = join({"\xC0", hline(55), "\xC1", hline(22), "\xD9"});
  // The pieces must add up to the screen's width: 1 + 8 + 9 + 61 + 1 = 80 here, and 1 + 8 + 9 + 38
  // + 1 + 4 + 7 + 11 + 1 = 80 for row 19. A miscounted piece stops the test before the screen is
  // compared.
  ASSERT_EQ(row1.size(), 80u);
  ASSERT_EQ(row19.size(), 80u);

  for (int y = 1; y <= 50; ++y) {
    std::string want;
    if (y == 1)
      want = row1;
    else if (y == 10)
      want = row10;
    else if (y == 19)
      want = row19;
    else if (y == 49)
      want = row49;
    else if (y == 50)
      want = std::string(80, ' ');
    else if (y < 19)
      want = upper;
    else
      want = lower;
    EXPECT_EQ(hl.row(y), want) << "row " << y;
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(hl.attr(x, y), 0x03) << x << "," << y;
  }
  EXPECT_EQ(platform::video().rows, 50);
  EXPECT_EQ(platform::video().cursor, platform::CursorShape::None);
}

TEST_F(Screen, WindowsLieInsideTheFrameWithTheirColours) {
  console::scr_init();
  init_windows();
  EXPECT_EQ(console::awind, 3);
  struct Expect {
    int nr, l, t, r, b, attr;
  };
  const Expect e[] = {{0, 2, 2, 79, 9, 0x02},
                      {1, 2, 11, 79, 18, 0x05},
                      {2, 2, 20, 56, 48, 0x70},
                      {3, 58, 20, 79, 48, 0x30}};  // background 11 keeps its low bits: cyan
  for (const Expect& w : e) {
    EXPECT_EQ(console::wind[w.nr].x, 1);
    EXPECT_EQ(console::wind[w.nr].y, 2);
    for (int y = w.t; y <= w.b; ++y) {
      for (int x = w.l; x <= w.r; ++x)
        ASSERT_EQ(hl.attr(x, y), w.attr) << w.nr << ":" << x << "," << y;
      // The cells beside a window belong to the frame; for window 2 the right one is column 57,
      // the divider it shares with window 3. A window one column too wide would recolour them.
      EXPECT_EQ(hl.attr(w.l - 1, y), 0x03) << "frame left of window " << w.nr;
      EXPECT_EQ(hl.attr(w.r + 1, y), 0x03) << "frame right of window " << w.nr;
    }
  }
  EXPECT_EQ(hl.row(1).substr(9, 9), " EMPFANG ");
  EXPECT_EQ(hl.ch(57, 30), 0xB3);
}

TEST_F(Screen, EachWindowContinuesWhereItStopped) {
  console::scr_init();
  init_windows();
  console::win_change(0);
  platform::cputs("ab");
  console::win_change(1);
  platform::cputs("cd");
  console::win_change(0);
  platform::cputs("ef");
  console::win_change(2);
  // Window 2 starts writing in row 21, its second line, so the line feed leads to row 22.
  platform::cputs("\n\rgh");
  console::win_change(1);
  platform::cputs("ij");
  console::win_change(3);

  EXPECT_EQ(hl.text(2, 3, 7, 3), "abef  ");
  EXPECT_EQ(hl.text(2, 12, 7, 12), "cdij  ");
  EXPECT_EQ(hl.text(2, 22, 3, 22), "gh");
  EXPECT_EQ(hl.fg(2, 3), 2);
  EXPECT_EQ(hl.fg(2, 12), 5);
  EXPECT_EQ(hl.attr(2, 22), 0x70);
}

// Back in a window, output goes on where it stopped there; the window's
// cursor as saved decides where that is when the window was left from
// another rectangle, set up or cleared since, or the text mode changed.
TEST_F(Screen, BackInAWindowWhereItStopped) {
  struct Case {
    const char* what;
    std::function<void()> between;
    int x, y;  // absolute, where the next character goes
  };
  // Window 1 has its corner at column 2, row 30, so a saved cursor of (3, 2) is the cell 4, 31.
  // (60, 45) lies outside its 78 by 11 cells, and output starts at the corner 2, 30 instead.
  // Clearing or setting up saves (1, 2), and win_init of another window does not replace that with
  // the place where xy ended, hence 2, 31. With the corner moved to 10, 32 the same pair means 10,
  // 33.
  const Case cases[] = {
      {"nothing", [] {}, 5, 31},
      {"the window left from the whole screen",
       [] {
         console::win_change(1);
         platform::window(1, 1, 80, 50);
         platform::gotoxy(60, 45);
         console::win_change(0);
       },
       2, 30},
      {"the window left from the whole screen, inside it",
       [] {
         console::win_change(1);
         platform::window(1, 1, 80, 50);
         platform::gotoxy(3, 2);
         console::win_change(0);
       },
       4, 31},
      {"the window cleared",
       [] {
         console::win_clear(1);
         platform::cputs("xy");
         console::win_change(0);
       },
       4, 31},
      {"the window cleared, another set up after it",
       [] {
         console::win_clear(1);
         platform::cputs("xy");
         console::win_init(0, 2, 2, 79, 9, 0, 2);
       },
       2, 31},
      {"the window set up again elsewhere, another one after it",
       [] {
         console::win_init(1, 10, 32, 40, 40, 0, 5);
         console::win_init(0, 2, 2, 79, 9, 0, 2);
       },
       10, 33},
      {"25 rows: the window is cut to the last one",
       [] { platform::textmode(platform::TextMode::C80); }, 2, 25},
      {"50 rows again", [] { console::scr_init(); }, 5, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::scr_init();
    console::win_init(0, 2, 2, 79, 9, 0, 2);
    console::win_init(1, 2, 30, 79, 40, 0, 5);  // below row 25
    console::win_change(1);
    // From row 30 the line feed leads to row 31, and the three letters lead from column 2 to
    // column 5: the place the first case expects to find again.
    platform::cputs("\n\rabc");
    console::win_change(0);
    platform::cputs("rx");
    c.between();
    console::win_change(1);
    EXPECT_EQ(platform::video().cursor_x, c.x);
    EXPECT_EQ(platform::video().cursor_y, c.y);
    platform::putch('z');
    EXPECT_EQ(hl.ch(c.x, c.y), 'z');
    EXPECT_EQ(hl.attr(c.x, c.y), 0x05);
  }
}

TEST_F(Screen, ChangeToTheActiveWindowKeepsTheCursorAndResetsColours) {
  console::scr_init();
  init_windows();
  console::win_change(2);
  platform::gotoxy(7, 4);
  platform::textcolor(4);
  console::win_change(2);
  EXPECT_EQ(platform::wherex(), 7);
  EXPECT_EQ(platform::wherey(), 4);
  platform::putch('z');
  EXPECT_EQ(hl.attr(2 + 6, 20 + 3), 0x70);
}

TEST_F(Screen, ColorReturnsToTheWindowsColours) {
  console::scr_init();
  init_windows();
  console::win_change(2);
  platform::textcolor(4);
  platform::textbackground(1);
  console::win_color(2);
  platform::putch('q');
  EXPECT_EQ(hl.attr(2, 21), 0x70);
}

TEST_F(Screen, ClearStartsOnTheSecondLineAndSavesTheWindowLeft) {
  console::scr_init();
  init_windows();
  console::win_change(2);
  platform::cputs("old text");
  console::win_change(0);
  platform::cputs("rx");
  // Called while window 0 is active: its cursor behind rx has to be saved before window 2 takes
  // over, or the ! further down would not land in column 4.
  console::win_clear(2);
  EXPECT_EQ(console::awind, 2);
  EXPECT_EQ(platform::wherex(), 1);
  EXPECT_EQ(platform::wherey(), 2);
  EXPECT_EQ(hl.text(2, 21, 9, 21), "        ");
  platform::putch('N');
  EXPECT_EQ(hl.ch(2, 21), 'N');
  EXPECT_EQ(hl.text(2, 20, 56, 20), std::string(55, ' '));

  console::win_change(0);
  platform::cputs("!");
  EXPECT_EQ(hl.text(2, 3, 4, 3), "rx!");
}

TEST_F(Screen, CursorShapes) {
  console::scr_init();
  struct Case {
    std::int16_t i;
    platform::CursorShape shape;
  };
  // Numbers without a shape of their own are covered too: 7 hides the cursor as 0 does, and -1
  // gives the normal one as 2 does.
  const Case cases[] = {{1, platform::CursorShape::Solid},  {3, platform::CursorShape::Solid},
                        {2, platform::CursorShape::Normal}, {-1, platform::CursorShape::Normal},
                        {0, platform::CursorShape::None},   {7, platform::CursorShape::None}};
  for (const Case& c : cases) {
    console::crsr(c.i);
    EXPECT_EQ(platform::video().cursor, c.shape) << "crsr(" << c.i << ")";
  }
}

// The message window's lines are told once each, as the screen shows them
// when they end, with the colour where it is not the window's own.
TEST_F(Screen, MessageLinesAreToldAsTheyEnd) {
  using Lines = std::vector<std::pair<std::string, int>>;
  const std::string wide(60, 'w');  // the window is 55 wide
  struct Case {
    const char* what;
    std::function<void()> write;
    Lines told;
  };
  const auto put = [](const char* s) { return [s] { platform::cputs(s); }; };
  // In the expected lines -1 stands for the window's own colour, and a marked line carries the
  // whole attribute: background 7 and red 4 give 0x74. The text is the row as it stands, so xy
  // written over abcdef is told as xycdef, and text begun in column 2 keeps its leading blank. Of
  // the 60 w, the wrap ends the first 55 and the line feed the other 5.
  const Case cases[] = {
      {"line feed, then return", put(" Kell  1\n\r"), {{" Kell  1", -1}}},
      {"return, then line feed", put("abc\r\n"), {{"abc", -1}}},
      {"a line ended by a return is overwritten by the next",
       put("MIRAX: 0\rMIRAX: 12\n\r"),
       {{"MIRAX: 0", -1}, {"MIRAX: 12", -1}}},
      {"shorter text over a line keeps what stands behind it",
       put("abcdef\rxy\n\r"),
       {{"abcdef", -1}, {"xycdef", -1}}},
      {"blank lines are not told", put("   \n\r\n\rx\n\r"), {{"x", -1}}},
      {"a wrap ends a line",
       [&] {
         platform::cputs(wide.c_str());
         platform::cputs("\n\r");
       },
       {{std::string(55, 'w'), -1}, {"wwwww", -1}}},
      {"red text carries its colour",
       [] {
         platform::textcolor(console::kRed);
         platform::cputs(" Storno\n\r");
         console::win_color(console::kMessageWindow);
         platform::cputs("plain\n\r");
       },
       {{" Storno", 0x74}, {"plain", -1}}},
      {"a part in another colour marks the line",
       [] {
         platform::cputs("x ");
         platform::textcolor(console::kRed);
         platform::cputs("05");
         console::win_color(console::kMessageWindow);
         platform::cputs(" y\n\r");
       },
       {{"x 05 y", 0x74}}},
      {"characters put one at a time between other windows",
       [] {
         for (char c : std::string("AB")) {
           console::win_change(console::kMessageWindow);
           platform::putch(c);
           console::win_change(console::kReceiveWindow);
           platform::cputs("zz\n\r");
         }
         console::win_change(console::kMessageWindow);
         platform::cputs("\n\r");
       },
       {{"AB", -1}}},
      {"a question without a line end is told when the window is cleared",
       [] {
         platform::gotoxy(2, 2);
         platform::cputs("ABBRUCH ? <J>");
         console::win_clear(console::kMessageWindow);
       },
       {{" ABBRUCH ? <J>", -1}}},
      {"moving to another line ends the one written",
       [] {
         platform::cputs("one");
         platform::gotoxy(1, 5);
         platform::cputs("two\r");
       },
       {{"one", -1}, {"two", -1}}},
      {"the other windows are not told",
       [] {
         console::win_change(console::kSendWindow);
         platform::cputs("ENQ\n\r");
         console::win_change(console::kMenuWindow);
         platform::cputs("GARNO 4\n\r");
       },
       {}},
  };
  for (const Case& c : cases) {
    // Each case needs a new screen, or text of the case before would still stand in the rows and
    // be told along with the new.
    console::open_screen();
    console::win_change(console::kMessageWindow);
    // Made after the set-up, so that it records what write() raises and nothing earlier.
    eventtest::Recorder heard;
    c.write();
    Lines told;
    for (const eventtest::Heard& h : heard.events) {
      EXPECT_EQ(h.kind, platform::events::Kind::kMessage) << c.what;
      told.emplace_back(h.text, h.colour);
    }
    EXPECT_EQ(told, c.told) << c.what;
  }
}

TEST_F(Screen, AScrolledMessageLineIsToldBeforeItMoves) {
  console::open_screen();
  console::win_change(console::kMessageWindow);
  // Rows 20 to 48 hold fewer than 40 lines, so the cursor stands in the window's last row
  // afterwards.
  for (int i = 0; i < 40; ++i) platform::cprintf("line %d\n\r", i);
  eventtest::Recorder heard;
  // Without a return, the line feed alone has to end the line, and its text must be read before
  // the scroll moves it up a row.
  platform::cputs("last\n");  // at the bottom: the window scrolls
  ASSERT_EQ(heard.events.size(), 1u);
  EXPECT_EQ(heard.events[0].text, "last");
  platform::cputs("\r");
  EXPECT_EQ(heard.events.size(), 1u) << "the line under the cursor is blank";
}

// A lane into the current window, which is watched: a return at the first
// column ends the line under it without moving the cursor, and what the
// lane writes after that is a line of its own, as putch would make it.
TEST_F(Screen, ALineEndedUnderALaneIsNotedAgain) {
  platform::textmode(platform::TextMode::C4350);
  platform::window(2, 20, 56, 48);
  platform::watch_lines(2, 20, 56, 48, 0x07);
  eventtest::Recorder heard;
  platform::cputs("ab\r");
  platform::View at = platform::view();
  ASSERT_TRUE(platform::aim(at, 0));
  EXPECT_TRUE(platform::put_at(0, 0x07, 'x'));
  platform::putch('\r');
  ++at.x;
  if (!platform::put_plain(0, 0x07, 'y')) {
    ASSERT_TRUE(platform::aim(at, 0));
    EXPECT_TRUE(platform::put_at(0, 0x07, 'y'));
  }
  platform::putch('\r');
  EXPECT_EQ(heard.texts(platform::events::Kind::kMessage),
            (std::vector<std::string>{"ab", "xb", "xy"}));
}

// A character written straight into a window that is not the active one
// leaves what the way there and back leaves: the same cells, cursor,
// window places and colours, and the same message lines reported.
struct PutCase {
  const char* what;
  std::int16_t nr;  // where the characters go
  int colour;       // textcolor before each, -1 for none
  std::string text;
  std::int16_t active;
  int active_colour;  // textcolor set in the active window first, -1 for none
  // What the program does in the active window before character i, if
  // anything: a shortcut taken once must not outlive it.
  void (*between)(std::size_t i) = nullptr;
  std::size_t listen_from = 0;               // the character before which the lines are first heard
  int (*colour_of)(std::uint8_t) = nullptr;  // in place of colour, character by character
};
void PrintTo(const PutCase& c, std::ostream* os) { *os << c.what; }

// Whether put_all writes straight: what `between` writes in another window
// goes the same way as the characters.
bool g_direct = false;

// c into window nr from the active menu window, as put_all writes.
void put_between(std::int16_t nr, std::uint8_t c, int colour) {
  if (g_direct && console::win_put(nr, c, colour)) return;
  console::win_change(nr);
  if (colour >= 0) platform::textcolor(colour);
  platform::putch(c);
  console::win_change(3);
}

std::string counting(int n) {
  std::string s;
  for (int i = 0; s.size() < static_cast<std::size_t>(n); ++i) s += std::to_string(i) + " ";
  return s.substr(0, static_cast<std::size_t>(n));
}

const PutCase kPutCases[] = {
    {"receive window, wrapping and scrolling", 0, 15, counting(700), 3, -1},
    {"message window, watched, in its own colours", 2, -1, counting(300), 3, 4},
    {"send window while the message window is active", 1, 7, counting(100) + "\xE1\xFF", 2, 4},
    {"a few characters with the active window's colour changed", 0, 15, "0123", 3, 4},
    {"the active window written in between, now and then in a colour of its own", 0, 15,
     counting(300), 3, -1,
     [](std::size_t i) {
       if (i % 15 == 0) platform::textcolor(static_cast<int>(i % 16));
       if (i % 15 == 5) platform::textbackground(static_cast<int>(i % 8));
       if (i % 15 == 10) platform::textattr(static_cast<std::uint8_t>(i));
       if (i % 2 == 0) platform::putch('a' + static_cast<int>(i % 26));
     }},
    {"the active window's cursor moved in between", 1, -1, counting(200), 2, -1,
     [](std::size_t i) {
       if (i % 7 == 0) platform::gotoxy(1 + static_cast<int>(i % 11), 2 + static_cast<int>(i % 5));
     }},
    // The cursor at the window's first cell, so that only the view changes;
    // the text ends with the wider view current.
    {"the active window's view widened and set again in between", 0, 15, counting(192), 3, -1,
     [](std::size_t i) {
       const console::WINCOL& a = console::wind[3];
       if (i % 10 == 0) platform::gotoxy(1, 1);
       if (i % 10 == 1) platform::window(a.l, a.t, a.r + 1, a.b);
       if (i % 10 == 5) platform::window(a.l, a.t, a.r, a.b);
     }},
    // A line's first character in the window's own colours, a later one not.
    {"digits in the window's own colours and the blanks red, watched", 2, -1, counting(150), 3, -1,
     nullptr, 0, [](std::uint8_t b) { return b == ' ' ? 4 : -1; }},
    // Heard from the middle of the third line on, which no wrap ends.
    {"the message lines heard from the middle of a line on", 2, -1, counting(120), 3, -1, nullptr,
     112},
    // Shown below the blank, and the controls putch acts on, among them.
    {"characters below the blank and controls among the others", 0, 15,
     counting(40) + "\x01\x1F\x0E" + counting(30) + "\r\x02\n\x7F\b\b\x03\a" + counting(90), 3, -1},
    {"watched, characters below the blank and controls among the others", 2, -1,
     counting(40) + "\x01\x1F" + counting(60) + "\r\x02\n\x7F\b\x03\a" + counting(90), 3, -1},
    // Another window's characters, straight or the long way, in between.
    {"another window written by turns", 0, 15, counting(300), 3, -1,
     [](std::size_t i) {
       if (i % 3 == 0) put_between(1, static_cast<std::uint8_t>('a' + i % 26), 7);
     }},
    {"the watched window written by turns", 1, 7, counting(300), 3, -1,
     [](std::size_t i) {
       if (i % 4 != 0) return;
       put_between(2, static_cast<std::uint8_t>(i % 5 == 0 ? ' ' : 'a' + i % 26),
                   i % 8 == 0 ? 4 : -1);
     }},
};

struct Left {
  std::vector<std::uint8_t> cells;
  int cursor_x, cursor_y;
  std::vector<int> windows;
  std::vector<int> windows_after_puts;  // before the switches that end the test
  std::vector<int> view_after_puts;
  int awind, attr;
  std::vector<std::string> lines;
  std::vector<int> line_colours;
  int written_directly = 0;
};

std::vector<int> window_places() {
  std::vector<int> places;
  for (const console::WINCOL& w : console::wind) places.insert(places.end(), {w.x, w.y});
  return places;
}

Left put_all(const PutCase& c, bool direct) {
  g_direct = direct;
  platform::testing::Headless hl;
  std::optional<eventtest::Recorder> heard;
  if (c.listen_from == 0) heard.emplace();
  console::open_screen();
  console::win_change(c.nr);  // left from its own rectangle: a place to go back to
  console::win_change(c.active);
  platform::gotoxy(3, 2);
  if (c.active_colour >= 0) platform::textcolor(c.active_colour);
  int written_directly = 0;
  for (std::size_t i = 0; i < c.text.size(); ++i) {
    if (i == c.listen_from && !heard) heard.emplace();
    if (c.between) c.between(i);
    const auto b = static_cast<std::uint8_t>(c.text[i]);
    const int colour = c.colour_of ? c.colour_of(b) : c.colour;
    if (direct && console::win_put(c.nr, b, colour)) {
      ++written_directly;
      continue;
    }
    console::win_change(c.nr);
    if (colour >= 0) platform::textcolor(colour);
    platform::putch(b);
    console::win_change(c.active);
  }
  Left out;
  out.windows_after_puts = window_places();
  const platform::View v = platform::view();
  out.view_after_puts = {v.left, v.top, v.right, v.bottom, v.x, v.y, v.rows};
  out.attr = platform::gettextattr();
  out.written_directly = written_directly;
  console::win_change(2);
  platform::cputs("\r\n");  // ends the message window's last line
  console::win_change(c.active);
  for (const auto& row : platform::video().cells) {
    for (const platform::Cell& cell : row) {
      out.cells.push_back(cell.ch);
      out.cells.push_back(cell.attr);
    }
  }
  out.cursor_x = platform::video().cursor_x;
  out.cursor_y = platform::video().cursor_y;
  out.windows = window_places();
  out.awind = console::awind;
  out.lines = heard->texts(platform::events::Kind::kMessage);
  for (const eventtest::Heard& h : heard->events) {
    if (h.kind == platform::events::Kind::kMessage) out.line_colours.push_back(h.colour);
  }
  return out;
}

class WinPut : public ::testing::TestWithParam<PutCase> {};

TEST_P(WinPut, LeavesWhatTheSwitchesLeave) {
  const Left longway = put_all(GetParam(), false);
  const Left direct = put_all(GetParam(), true);
  EXPECT_GT(direct.written_directly, 0) << "no character took the short way";
  EXPECT_TRUE(direct.cells == longway.cells) << "the screen differs";
  EXPECT_EQ(direct.cursor_x, longway.cursor_x);
  EXPECT_EQ(direct.cursor_y, longway.cursor_y);
  EXPECT_EQ(direct.windows_after_puts, longway.windows_after_puts);
  EXPECT_EQ(direct.view_after_puts, longway.view_after_puts);
  EXPECT_EQ(direct.windows, longway.windows);
  EXPECT_EQ(direct.awind, longway.awind);
  EXPECT_EQ(direct.attr, longway.attr);
  EXPECT_EQ(direct.lines, longway.lines);
  EXPECT_EQ(direct.line_colours, longway.line_colours);
  if (GetParam().nr == 2) {
    EXPECT_FALSE(longway.lines.empty()) << "the message lines are heard";
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, WinPut, ::testing::ValuesIn(kPutCases));

}  // namespace
