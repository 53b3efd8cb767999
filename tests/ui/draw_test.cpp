// The main loop's pass over a menu window: texts the line helpers made of
// the same values before are not formatted again, rules not asked again,
// and a line that would get the same text in the same colours over
// untouched cells is not written again; every pass leaves the screen, its
// colours and the cursor as asking every text afresh and a full draw do.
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

std::int16_t rule_of(std::int8_t cntr, char* A, const ui::MENDEF*) {
  if (cntr == ui::kText) ui::fixed_line(A, "----");
  return 1;
}

constexpr const char* kNumber[2] = {"us5", "Wert:  %5u"};
constexpr const char* kLabels[2] = {"Aus", "Ein"};

const ui::MENDEF kTable[] = {
    {0, nullptr, 0, nullptr}, {1, text_of, 0, nullptr},   {1, number_of, 0, kNumber},
    {1, text_of, 1, nullptr}, {1, number_of, 1, kNumber}, {1, label_of, 0, nullptr},
    {1, rule_of, 0, nullptr}, {1, text_of, 2, nullptr},   {0, nullptr, 0, nullptr}};
constexpr int kLines = 7;

struct Screen {
  std::vector<std::string> rows;
  std::vector<std::string> colours;  // per cell of a row: text and background colour
  int x, y;
  bool operator==(const Screen&) const = default;
  friend void PrintTo(const Screen& s, std::ostream* os) {
    for (std::size_t i = 0; i < s.rows.size(); ++i)
      *os << "\n  |" << s.rows[i] << "| " << s.colours[i];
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
    Screen s{{}, {}, platform::wherex(), platform::wherey()};
    for (int i = 0; i < kLines + 2; ++i) {
      s.rows.push_back(menuscreen::shown(hl, i));
      std::string c;
      for (int x = menuscreen::kMenuCol; x < menuscreen::kMenuCol + menuscreen::kMenuWidth; ++x) {
        c.push_back(char('a' + hl.fg(x, menuscreen::kMenuRow + i)));
        c.push_back(char('a' + hl.bg(x, menuscreen::kMenuRow + i)));
      }
      s.colours.push_back(c);
    }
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

// '#' into a cell of the menu window, by someone else: the cursor stays.
void scribble(int x, int y) {
  console::win_change(console::kMenuWindow);
  const int cx = platform::wherex(), cy = platform::wherey();
  platform::gotoxy(x, y);
  platform::putch('#');
  platform::gotoxy(cx, cy);
}

struct Between {
  const char* name;
  std::function<void()> change;            // between two passes
  bool writes;                             // the second pass changes video memory or the cursor
  std::function<void()> before = nullptr;  // before the first two passes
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
      {"a cell of a line written by someone else", [] { scribble(3, 3); }, true},
      {"a cell of the current line written by someone else", [] { scribble(3, 2); }, true},
      // A full draw does not clear the window either.
      {"a cell no line covers", [] { scribble(3, kLines + 2); }, false},
      // The last line's line feed wrote "ei" onto the row below the lines.
      {"a cell a line with a control character wrote", [] { scribble(5, kLines + 2); }, true,
       [] { g_text[2] = "Dr\nei"; }},
      {"the cursor moved elsewhere", [] { platform::gotoxy(1, 1); }, true},  // it goes back
  };
  for (const Between& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.before) c.before();
    pass();
    pass();  // the same lines again
    c.change();
    EXPECT_EQ(pass(), c.writes);
    const Screen drawn = screen();
    EXPECT_EQ(drawn, full_draw());
    EXPECT_TRUE(menuscreen::highlighted(hl, ui::win[1].a));
    TearDown();
  }
}

}  // namespace
