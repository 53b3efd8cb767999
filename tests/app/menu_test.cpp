/*
 * Drives the menu with scripted keys and compares the screen and the window state with what is
 * expected. Tests hand run() a list of steps, keys paired with a check, and a step starts from the
 * cursor and window that the one before it left. Paths to submenu lines come from menupath, which
 * turns line texts into key presses counted from the first line of the top menu, so tests that
 * visit several submenus go back there with app::menue_init(). The scrolling test swaps in a table
 * of its own, longer than the window can show at once.
 */
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu_table.h"
#include "app/params.h"
#include "tests/support/menu_path.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;

// A separator line as it appears on screen: 0xC4, the horizontal line of code page 437, repeated
// over the full line width of 20.
const std::string kRule(20, '\xC4');

class MenuTest : public Station {};

TEST_F(MenuTest, TopMenuShowsTenLinesWithThePortLineHighlighted) {
  // Screen texts are 20 bytes wide with one byte per umlaut, such as \x81 for ü. The literal is
  // split after the escape because a hex escape takes in the hex digits that follow it: unsplit,
  // the f of "fsumme" would become part of the number.
  const char* const expected[] = {"PC-COM:            2",
                                  "Baud Rate:      9600",
                                  kRule.c_str(),
                                  "VERSION-Anfragen    ",
                                  "GARNO 4 ABRECHNUNGEN",
                                  "GARNO 4 TISCH-BONS  ",
                                  kRule.c_str(),
                                  "TOLV 600 Test       ",
                                  "MIRAX neues Protokol",
                                  "KAV + Pr\x81"
                                  "fsumme     "};
  run({{{}, [&] {
          EXPECT_EQ(active().anz, 10);
          for (int i = 0; i < 10; ++i) EXPECT_EQ(shown(i), expected[i]) << "line " << i;
          EXPECT_EQ(rows_shown(), 10);
          EXPECT_TRUE(highlighted(0));
          for (int i = 1; i < 10; ++i) EXPECT_TRUE(normal(i)) << "line " << i;
          // One blank column either side of the text, in the window's colours.
          EXPECT_EQ(hl.ch(kMenuCol - 1, kMenuRow), ' ');
          EXPECT_EQ(hl.bg(kMenuCol - 1, kMenuRow), 3);
          EXPECT_EQ(hl.ch(kMenuCol + kMenuWidth, kMenuRow), ' ');
        }}});
}

// The header is the text menupath looks up, not the text on screen: "MIRAX neues Protokoll" has 21
// characters and is shown cut to 20. The first line is compared with the screen and so carries its
// blanks.
struct SubmenuCase {
  const char* header;
  int lines;
  const char* first;
};

TEST_F(MenuTest, EachHeaderOpensItsSubmenuAndEscReturnsToIt) {
  const SubmenuCase cases[] = {{"GARNO 4 ABRECHNUNGEN", 9, "      GARNO 4       "},
                               {"GARNO 4 TISCH-BONS", 16, "      GARNO 4       "},
                               {"TOLV 600 Test", 9, "  TOLV 600          "},
                               {"MIRAX neues Protokoll", 11, "      MIRAX         "},
                               {"KAV + Prüfsumme", 10, "   KAV + CHK        "}};
  for (const SubmenuCase& c : cases) {
    SCOPED_TRACE(c.first);
    const std::vector<int> to_header = menupath::keys_to({c.header}, {kEnter});
    const int header = menupath::line({c.header});
    run({{to_header,
          [&] {
            EXPECT_EQ(ui::awin, 2);
            EXPECT_EQ(active().anz, c.lines);
            EXPECT_EQ(rows_shown(), c.lines);
            EXPECT_EQ(shown(0), c.first);
            EXPECT_TRUE(highlighted(0));
          }},
         {{kDown, kDown, kEsc}, [&] {
            // The two Downs moved only the submenu's cursor. Window 1 kept its own, so the header
            // that opened the submenu is current again.
            EXPECT_EQ(ui::awin, 1);
            EXPECT_EQ(active().a, header);
            EXPECT_TRUE(highlighted(header));
            EXPECT_EQ(rows_shown(), 10);
            EXPECT_EQ(shown(0), "PC-COM:            2");
          }}});
    app::menue_init();
  }
}

// Needs a text of at most 20 bytes: the subtraction is unsigned, so a longer one would wrap to a
// huge count and the string constructor would throw.
std::string pad(const std::string& t) { return t + std::string(20 - t.size(), ' '); }

// The order of the lines is their order on screen and their number is the expected line count, so
// a new menu line has to be entered here at its place.
struct SubmenuScreen {
  const char* header;
  std::vector<std::string> lines;  // as typed here, filled to 20 on comparing
};

// Every line of every submenu with the start values: the table's levels,
// actions, parameters and texts together.
TEST_F(MenuTest, SubmenusShowEveryLineWithTheStartValues) {
  const std::string tisch = "Tisch Nr.:         0", kel = "Kellner:           1",
                    art = "Artikel Nr.:       1",
                    stk =
                        "St\x81"
                        "ck:             1";
  const std::string opclr =
      "l\x94"
      "sche & \x94"
      "ffne Ti  0";
  const SubmenuScreen menus[] = {
      {"GARNO 4 ABRECHNUNGEN",
       {"      GARNO 4", "Ges.Sparten  Abr.TAG",
        "L\x94"
        "sche Sparten   TAG",
        "Alle Kellner Abr.TAG",
        "L\x94"
        "sche alle Kell TAG",
        "L\x94"
        "sche gesamt    TAG",
        "L\x94"
        "sche Extra Storno",
        "Kel.Sparten  TAG   1",
        "Kel.l\x94"
        "schen  TAG   1"}},
      {"GARNO 4 TISCH-BONS",
       {"      GARNO 4", "BON-Anfragen", "BON-Senden", "Tisch:     Automatic", kRule,
        "Credit Gruppe:     0", "Credit Node:       0", kRule, kel, tisch, art, stk, kRule,
        "Anfrage:  TEST     0",
        "L\x94"
        "sche Daten       0",
        opclr}},
      {"TOLV 600 Test",
       {"  TOLV 600", kRule, tisch, kel, art, stk, kRule,
        "Credit aufz\x84"
        "hlen   1",
        "L\x94"
        "sche gesamt    TAG"}},
      {"MIRAX neues Protokoll",
       {"      MIRAX", kRule, tisch, kel, art, stk, kRule, "BON-Anfragen", opclr,
        "Credit aufz\x84"
        "hlen   1",
        "Tag l\x94"
        "schen"}},
      {"KAV + Prüfsumme",
       {"   KAV + CHK", kRule, tisch, kel, art, stk, kRule, "BON-Anfragen", opclr,
        "Credit Stk. aufz.  1"}},
  };
  for (const SubmenuScreen& m : menus) {
    SCOPED_TRACE(m.header);
    const std::vector<int> k = menupath::keys_to({m.header}, {kEnter});
    run({{k, [&] {
            // ASSERT leaves the check when the counts differ, so the loop does not ask for lines
            // the window lacks. The longest menu here has 16 lines and fits the window, so row and
            // line number agree.
            ASSERT_EQ(active().anz, int(m.lines.size()));
            for (std::size_t i = 0; i < m.lines.size(); ++i)
              EXPECT_EQ(shown(int(i)), pad(m.lines[i])) << "line " << i;
          }}});
    app::menue_init();
  }
}

TEST_F(MenuTest, EnterOnRulesAndTitlesOpensNothing) {
  // The cursor stops on rules too and carries over between steps: 2 after the first, 2 + 4 = 6
  // after the second, then 7 for the header that the next Enter opens.
  run({{{kDown, kDown, kEnter},  // the rule under the baud rate
        [&] {
          EXPECT_EQ(ui::awin, 1);
          EXPECT_EQ(active().a, 2);
        }},
       {{kDown, kDown, kDown, kDown, kEnter},  // the rule above "TOLV 600 Test"
        [&] {
          EXPECT_EQ(ui::awin, 1);
          EXPECT_EQ(active().a, 6);
        }},
       {{kDown, kEnter, kEnter},  // into "TOLV 600 Test", Enter on its title
        [&] {
          EXPECT_EQ(ui::awin, 2);
          EXPECT_EQ(active().a, 0);
          EXPECT_EQ(shown(0), "  TOLV 600          ");
        }}});
}

TEST_F(MenuTest, UpDownWrapHomeEndAndTab) {
  run({{{kUp},
        [&] {
          EXPECT_EQ(active().a, 9);
          // s is the line shown in the top row. It stays 0 here because all ten lines fit, even
          // with the cursor on the last one.
          EXPECT_EQ(active().s, 0);
          EXPECT_TRUE(highlighted(9));
          EXPECT_TRUE(normal(0));
        }},
       {{kDown},
        [&] {
          EXPECT_EQ(active().a, 0);
          EXPECT_TRUE(highlighted(0));
          EXPECT_TRUE(normal(9));
        }},
       {{kEnd},
        [&] {
          EXPECT_EQ(active().a, 9);
          EXPECT_EQ(active().s, 0);
        }},
       {{kTab, kHome},
        [&] {
          EXPECT_EQ(active().a, 0);
          EXPECT_EQ(active().s, 0);
          EXPECT_TRUE(highlighted(0));
        }},
       {{kDown, kDown, kDown, kTab}, [&] {
          EXPECT_EQ(ui::awin, 1);
          EXPECT_EQ(active().a, 3);
          EXPECT_TRUE(highlighted(3));
        }}});
}

TEST_F(MenuTest, PageKeysShowTheSubmenuAgainAndDoNothingAtTheTop) {
  run({{{kPgUp, kPgDn},
        [&] {
          EXPECT_EQ(ui::awin, 1);
          EXPECT_EQ(active().a, 0);
          EXPECT_EQ(rows_shown(), 10);
        }},
       {menupath::keys_to({"GARNO 4 TISCH-BONS", "BON-Senden"}, {kPgUp}),
        [&] {
          EXPECT_EQ(ui::awin, 2);
          EXPECT_EQ(active().a, 2);
          EXPECT_EQ(rows_shown(), 16);
          EXPECT_EQ(shown(0), "      GARNO 4       ");
          EXPECT_TRUE(highlighted(2));
          // Row 5 is where the top menu highlights "GARNO 4 TISCH-BONS", and the submenu is drawn
          // over the same rows.
          EXPECT_TRUE(normal(5));  // the parent's highlight is gone
        }},
       {{kPgDn}, [&] { EXPECT_EQ(shown(5), "Credit Gruppe:     0"); }}});
}

// A window of its own, longer than the menu window: 30 rule-like lines.
std::string g_texts[30];
// Points into g_texts, which owns the characters. Assigning a string may move its buffer, so its
// pointer has to be taken again afterwards.
const char* g_table_texts[30];
// Thirty lines of level 1 between two entries of level 0 that bound them, hence 32.
ui::MENDEF g_long[32];

// The parameter of a line is its index into the shared text array: g_long[2] has parameter 1 and
// shows "Zeile 2".
void build_long_table() {
  g_long[0] = ui::MENDEF{0, nullptr, 0, nullptr};
  for (int i = 0; i < 30; ++i) {
    g_texts[i] = "Zeile " + std::to_string(i + 1);
    g_table_texts[i] = g_texts[i].c_str();
    g_long[i + 1] = ui::MENDEF{1, app::SEPARATOR, std::uint16_t(i), g_table_texts};
  }
  g_texts[29] = "Eine Zeile von 25 Zeichen";  // longer than the line
  g_table_texts[29] = g_texts[29].c_str();
  g_long[31] = ui::MENDEF{0, nullptr, 0, nullptr};
}

TEST_F(MenuTest, LongWindowShowsTwentySixLinesAndScrolls) {
  build_long_table();
  // n = 1 starts the window at g_long[1], past the bounding entry. Table and start index have to
  // be in place before new_win() is called.
  ui::win[1].M = g_long;
  ui::win[1].n = 1;
  ui::new_win();
  run({{{},
        [&] {
          EXPECT_EQ(active().anz, 30);
          EXPECT_EQ(rows_shown(), 26);
          EXPECT_EQ(shown(0), "Zeile 1             ");
          EXPECT_EQ(shown(25), "Zeile 26            ");
        }},
       {std::vector<int>(26, kDown),
        [&] {
          EXPECT_EQ(active().a, 26);
          EXPECT_EQ(active().s, 1);
          EXPECT_EQ(shown(0), "Zeile 2             ");
          EXPECT_EQ(shown(25), "Zeile 27            ");
          EXPECT_TRUE(highlighted(25));
        }},
       {{kHome, kUp},
        [&] {
          EXPECT_EQ(active().a, 29);
          EXPECT_EQ(active().s, 4);
          EXPECT_EQ(shown(25), "Eine Zeile von 25 Ze");  // cut to the line width
          EXPECT_TRUE(highlighted(25));
        }},
       {std::vector<int>(26, kUp),
        [&] {
          EXPECT_EQ(active().a, 3);
          EXPECT_EQ(active().s, 3);
          EXPECT_EQ(shown(0), "Zeile 4             ");
        }},
       {{kDown, kEnd},
        [&] {
          EXPECT_EQ(active().a, 29);
          EXPECT_EQ(active().s, 4);
        }},
       {{kDown}, [&] {
          EXPECT_EQ(active().a, 0);
          EXPECT_EQ(active().s, 0);
          EXPECT_EQ(shown(0), "Zeile 1             ");
          EXPECT_EQ(rows_shown(), 26);
        }}});
}

TEST_F(MenuTest, ShortTextIsFilledWithBlanksInTheLineColours) {
  // The buffer has the full line size because line() writes the filling blanks back into it.
  char a[ui::kLineSize] = "Kurz.";
  console::win_change(3);
  ui::col_hi();
  ui::line(5, a);
  EXPECT_EQ(std::string(a), "Kurz.               ");
  EXPECT_EQ(shown(3), "Kurz.               ");
  EXPECT_TRUE(highlighted(3));
}

TEST_F(MenuTest, EscapeReleasesTheSubmenuStore) {
  run({{menupath::keys_to({"GARNO 4 ABRECHNUNGEN"}, {kEnter}),
        [&] { EXPECT_EQ(ui::win[2].A.size(), 9u); }},
       {{kEsc}, [&] {
          // Store and count have to go together: a count left at 9 would promise lines the store
          // no longer holds.
          EXPECT_TRUE(ui::win[2].A.empty());
          EXPECT_EQ(ui::win[2].anz, 0);
        }}});
}

}  // namespace
