// The main loop's draw of a menu window: once the same lines were drawn
// twice, a pass that would write them again over untouched cells writes
// nothing, and every pass leaves the screen and the cursor as a full draw
// does.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/windows.h"
#include "platform/conio.h"
#include "platform/testing/headless.h"
#include "platform/video.h"
#include "tests/support/menu_screen.h"
#include "ui/menu.h"

namespace {

std::string g_text[3];

std::int16_t text_of(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  if (cntr == ui::kText) std::snprintf(A, ui::kLineSize, "%s", g_text[m->par].c_str());
  return 1;
}

const ui::MENDEF kTable[] = {{0, nullptr, 0, nullptr},
                             {1, text_of, 0, nullptr},
                             {1, text_of, 1, nullptr},
                             {1, text_of, 2, nullptr},
                             {0, nullptr, 0, nullptr}};

struct Screen {
  std::vector<std::string> rows;
  int x, y;
  bool operator==(const Screen&) const = default;
};

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_text[0] = "Eins";
    g_text[1] = "Zwei";
    g_text[2] = "Drei";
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
    for (int i = 0; i < 5; ++i) s.rows.push_back(menuscreen::shown(hl, i));
    return s;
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
      {"the current line", [] { ui::win[1].a = 1; }, true},
      {"a cell written by someone else",
       [] {
         console::win_change(console::kMenuWindow);
         platform::gotoxy(3, 3);
         platform::putch('#');
       },
       true},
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
    // The same pass as a full draw.
    ui::wrt_win(0);
    ui::lin_win(1);
    EXPECT_EQ(drawn, screen());
    EXPECT_TRUE(menuscreen::highlighted(hl, ui::win[1].a));
    TearDown();
  }
}

}  // namespace
