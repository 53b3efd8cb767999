// The menu as something outside it reads it: the lines of the window that
// has the keys, which of them open a submenu, and the width they are cut to.
#include "ui/menu_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/windows.h"
#include "platform/testing/headless.h"
#include "tests/support/menu_screen.h"
#include "ui/menu.h"

namespace {

const char* const kTexts[] = {"Eins", "Zwei", "Zwei a", "Zwei b", "Drei"};

std::int16_t text_of(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  if (cntr == ui::kText) std::snprintf(A, ui::kLineSize, "%s", kTexts[m->par]);
  return 1;
}

// "Zwei" heads a submenu of two lines; the top menu goes on after it.
const ui::MENDEF kTable[] = {{0, nullptr, 0, nullptr}, {1, text_of, 0, nullptr},
                             {1, text_of, 1, nullptr}, {2, text_of, 2, nullptr},
                             {2, text_of, 3, nullptr}, {1, text_of, 4, nullptr},
                             {0, nullptr, 0, nullptr}};

struct Case {
  const char* name;
  std::int16_t nr, parent, first;  // the window, its parent, its first entry in the table
  std::vector<std::string> texts;
  std::vector<bool> opens;
};

TEST(MenuView, ReadsTheLinesOfTheWindowThatHasTheKeys) {
  const Case cases[] = {
      {"top menu", 1, 0, 1, {"Eins", "Zwei", "Drei"}, {false, true, false}},
      // Its last line is followed by a shallower entry, which opens nothing.
      {"submenu", 2, 1, 3, {"Zwei a", "Zwei b"}, {false, false}},
  };
  platform::testing::Headless hl;
  console::open_screen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::awin = c.nr;
    ui::WINDEF& w = ui::win[c.nr];
    w = ui::WINDEF{};
    w.wb = c.parent;
    w.w = console::kMenuWindow;
    w.M = kTable;
    w.n = c.first;
    ui::new_win();
    ui::spr_win();
    w.a = std::int16_t(c.texts.size() - 1);

    const ui::MenuView m = ui::active_menu();
    EXPECT_EQ(m.number(), c.nr);
    EXPECT_EQ(m.top(), c.parent == 0);
    EXPECT_EQ(m.current(), std::int16_t(c.texts.size() - 1));
    std::vector<std::string> texts;
    std::vector<bool> opens;
    for (std::size_t i = 0; i < m.size(); ++i) {
      texts.emplace_back(m.text(i));
      opens.push_back(m.opens(i));
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(opens, c.opens);
    EXPECT_EQ(m.width(), menuscreen::kMenuWidth);
    ui::drop_lines(w);
  }
}

}  // namespace
