#include "console/windows.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/conio.h"
#include "platform/testing/headless.h"
#include "platform/video.h"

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
  void init_windows() {
    console::win_init(0, 2, 2, 79, 9, 0, 2);
    console::win_init(1, 2, 11, 79, 18, 0, 5);
    console::win_init(2, 2, 20, 56, 48, 7, 0);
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
  const Case cases[] = {{1, platform::CursorShape::Solid},  {3, platform::CursorShape::Solid},
                        {2, platform::CursorShape::Normal}, {-1, platform::CursorShape::Normal},
                        {0, platform::CursorShape::None},   {7, platform::CursorShape::None}};
  for (const Case& c : cases) {
    console::crsr(c.i);
    EXPECT_EQ(platform::video().cursor, c.shape) << "crsr(" << c.i << ")";
  }
}

}  // namespace
