// The main loop's pass over a menu window: texts the line helpers made of
// the same values before are not formatted again, and once the same lines
// were drawn twice, a pass that would write them again over untouched cells
// writes nothing; every pass leaves the screen and the cursor as asking
// every text afresh and a full draw do.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "console/windows.h"
#include "platform/conio.h"
#include "platform/testing/headless.h"
#include "platform/video.h"
#include "tests/support/menu_screen.h"
#include "ui/action.h"
#include "ui/menu.h"
#include "ui/number.h"

namespace {

std::string g_text[3];
std::int16_t g_value[2];
const char* g_label;  // a table text the label line copies
bool g_marked;        // the number line marks itself after its number

std::int16_t text_of(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  if (cntr == ui::kText) std::snprintf(A, ui::kLineSize, "%s", g_text[m->par].c_str());
  return 1;
}

// Two lines of the same format, each with its own value; the first marks
// itself after the helper wrote it.
std::int16_t number_of(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  if (cntr != ui::kText) return 1;
  ui::sprint_number(A, m->text, &g_value[m->par]);
  if (m->par == 0 && g_marked) A[0] = '*';
  return 1;
}

std::int16_t label_of(std::int8_t cntr, char* A, const ui::MENDEF*) {
  if (cntr == ui::kText) ui::copy_line(A, g_label);
  return 1;
}

constexpr const char* kNumber[2] = {"us5", "Wert:  %5u"};
constexpr const char* kLabels[2] = {"Aus", "Ein"};

const ui::MENDEF kTable[] = {{0, nullptr, 0, nullptr},   {1, text_of, 0, nullptr},
                             {1, number_of, 0, kNumber}, {1, text_of, 1, nullptr},
                             {1, number_of, 1, kNumber}, {1, label_of, 0, nullptr},
                             {1, text_of, 2, nullptr},   {0, nullptr, 0, nullptr}};
constexpr int kLines = 6;

struct Screen {
  std::vector<std::string> rows;
  int x, y;
  bool operator==(const Screen&) const = default;
  friend void PrintTo(const Screen& s, std::ostream* os) {
    for (const std::string& r : s.rows) *os << "\n  |" << r << "|";
    *os << "\n  cursor " << s.x << "," << s.y;
  }
};

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_text[0] = "Eins";
    g_text[1] = "Zwei";
    g_text[2] = "Drei";
    g_value[0] = 7;
    g_value[1] = 7;
    g_label = kLabels[0];
    g_marked = false;
    console::open_screen();
    ui::awin = 1;
    ui::win[1] = ui::WINDEF{};
    ui::win[1].w = console::kMenuWindow;
    ui::win[1].M = kTable;
    ui::win[1].n = 1;
    ui::new_win();
  }
  void TearDown() override { ui::drop_lines(ui::win[1]); }

  // One pass of the main loop's drawing; whether its draw changed video
  // memory or the cursor.
  bool pass() {
    console::win_change(console::kMenuWindow);
    ui::spr_win();
    ui::col_res();
    const std::uint64_t before = platform::video().generation;
    ui::draw_win(0, 0);
    return platform::video().generation != before;
  }
  Screen screen() const {
    Screen s{{}, platform::wherex(), platform::wherey()};
    for (int i = 0; i < kLines + 2; ++i) s.rows.push_back(menuscreen::shown(hl, i));
    return s;
  }
  // The window as a full draw shows it with every text asked afresh: a
  // new line store, nothing kept from earlier passes.
  Screen full_draw() {
    ui::WINDEF& wd = ui::win[1];
    const std::int16_t s = wd.s, a = wd.a;
    ui::new_win();
    wd.s = s;
    wd.a = a;
    console::win_change(console::kMenuWindow);
    ui::spr_win();
    ui::col_res();
    ui::wrt_win(0);
    ui::lin_win(1);
    return screen();
  }
  platform::testing::Headless hl;
};

struct Between {
  const char* name;
  std::function<void()> change;  // between two passes
  bool writes;                   // the second pass changes video memory or the cursor
};

TEST_F(DrawTest, ASecondPassWritesOnlyWhatChangedAndReadsAsAFullDraw) {
  const Between cases[] = {
      {"nothing", [] {}, false},
      {"a text", [] { g_text[2] = "Vier"; }, true},
      {"a value", [] { g_value[1] = 12; }, true},
      {"a value of another line's text", [] { g_value[0] = 12; }, true},
      {"what a line writes after its number", [] { g_marked = true; }, true},
      {"the text a line copies", [] { g_label = kLabels[1]; }, true},
      {"the current line", [] { ui::win[1].a = 1; }, true},
      {"a cell written by someone else",
       [] {
         console::win_change(console::kMenuWindow);
         platform::gotoxy(3, 3);
         platform::putch('#');
       },
       true},
      {"a cell no line covers",  // a full draw does not clear the window either
       [] {
         console::win_change(console::kMenuWindow);
         const int x = platform::wherex(), y = platform::wherey();
         platform::gotoxy(3, kLines + 2);
         platform::putch('#');
         platform::gotoxy(x, y);
       },
       false},
      {"the cursor moved elsewhere", [] { platform::gotoxy(1, 1); }, true},  // it goes back
  };
  for (const Between& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    pass();
    pass();  // the same lines again: their cells are kept from here
    c.change();
    EXPECT_EQ(pass(), c.writes);
    const Screen drawn = screen();
    EXPECT_EQ(drawn, full_draw());
    EXPECT_TRUE(menuscreen::highlighted(hl, ui::win[1].a));
    TearDown();
  }
}

}  // namespace
