/*
 * Drives the TOLV 600 submenu by key presses and checks what its credit and clear lines show,
 * store and send to peer 2. Tests hand run() steps of keys followed by a check; a step goes on
 * from the menu position the one before left, so their order matters. Text and message are both
 * built from station globals such as t600mode, pluact and monact, which tests set beforehand or
 * change by keys.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "station/state.h"
#include "tests/support/menu_path.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;

class T600Test : public Station {
 protected:
  // Into the TOLV 600 submenu and down to its line `line`.
  static std::vector<int> to_line(int line, std::vector<int> then = {}) {
    std::vector<int> k = menupath::keys_to({"TOLV 600 Test"}, {kEnter});
    for (int d : menupath::downs(line)) k.push_back(d);
    k.insert(k.end(), then.begin(), then.end());
    return k;
  }
};

// Looked up by label during static initialization, before a fixture exists, so moving a line
// within the submenu needs no change here.
int t600_line(const char* text) { return menupath::line({"TOLV 600 Test", text}); }
const int kArticleLine = t600_line("Artikel"), kCreditLine = t600_line("Credit"),
          kClearLine = t600_line("Lösche gesamt");

struct CreditCase {
  const char* what;
  std::int16_t mode, kel, plu, stk;
  std::vector<int> keys;  // on the credit line, before Enter
  const char* shown;      // the line then
  // An arrow stores 1 - (mode & 1), so 2 and 4 turn into 1 and 3 into 0; without an arrow the mode
  // stays, as Enter does not write it.
  std::int16_t mode_after;
  // After DE (count-up) or DF (cancel) and 06 come the waiter's low byte, then article and
  // quantity, low byte first: 7, 258 (0x0102) and 3 give 07 0201 0300.
  const char* sent;
};

// \204 is the screen's byte for ä. Article 4660 would need 21 columns, so its last digit is lost
// on screen, while 3412 in the message still carries all of 0x1234.
const CreditCase kCredits[] = {
    {"start values", 0, 1, 1, 1, {}, "Credit aufz\204hlen   1", 0, "55405540DE060101000100"},
    {"two-byte article", 0, 7, 258, 3, {}, "Credit aufz\204hlen 258", 0, "55405540DE060702010300"},
    {"cancel", 1, 7, 258, 3, {}, "Credit storno    258", 1, "55405540DF060702010300"},
    {"right to cancel",
     0,
     7,
     258,
     3,
     {kRight},
     "Credit storno    258",
     1,
     "55405540DF060702010300"},
    {"left and right back",
     0,
     7,
     258,
     3,
     {kLeft, kRight},
     "Credit aufz\204hlen 258",
     0,
     "55405540DE060702010300"},
    // Set on the article line; the credit line is cut at the menu's 20 columns.
    {"four-digit article, large quantity",
     0,
     12,
     4660,
     999,
     {},
     "Credit aufz\204hlen 466",
     0,
     "55405540DE060C3412E703"},
    {"waiter above 255 as its low byte",
     0,
     300,
     1,
     1,
     {},
     "Credit aufz\204hlen   1",
     0,
     "55405540DE062C01000100"},
    {"waiter 999", 1, 999, 1, 1, {}, "Credit storno      1", 1, "55405540DF06E701000100"},
    {"article typed on the line",
     0,
     7,
     1,
     3,
     {'2', '5', '8'},
     "Credit aufz\204hlen 258",
     0,
     "55405540DE060702010300"},
    {"mode 2 shows count-up",
     2,
     7,
     258,
     3,
     {},
     "Credit aufz\204hlen 258",
     2,
     "55405540DE060702010300"},
    {"mode 3 shows cancel", 3, 7, 258, 3, {}, "Credit storno    258", 3, "55405540DF060702010300"},
    {"mode 4 shows count-up",
     4,
     7,
     258,
     3,
     {},
     "Credit aufz\204hlen 258",
     4,
     "55405540DE060702010300"},
    {"mode 2, arrow", 2, 7, 258, 3, {kRight}, "Credit storno    258", 1, "55405540DF060702010300"},
    {"mode 3, arrow",
     3,
     7,
     258,
     3,
     {kLeft},
     "Credit aufz\204hlen 258",
     0,
     "55405540DE060702010300"},
    {"mode 4, arrow", 4, 7, 258, 3, {kLeft}, "Credit storno    258", 1, "55405540DF060702010300"},
};

TEST_F(T600Test, CreditLineShowsItsModeAndEnterSendsTheCredit) {
  for (const CreditCase& c : kCredits) {
    SCOPED_TRACE(c.what);
    // The rows share one fixture, so menu and peer are set back for each; otherwise the key path
    // would start inside the submenu and earlier messages could be counted.
    app::menue_init();
    hl.peer(2).clear_sent();
    station::t600mode = c.mode;
    station::kelact = c.kel;
    station::pluact = c.plu;
    station::stkact = c.stk;
    Lsv2Peer com2(hl.peer(2));
    run({{to_line(kCreditLine, c.keys),
          [&] {
            EXPECT_EQ(shown(kCreditLine), c.shown);
            EXPECT_TRUE(highlighted(kCreditLine));
            EXPECT_TRUE(com2.received().empty());
            // Pressed only after the checks above have seen that moving, typing and arrows sent
            // nothing; the next step therefore has no keys of its own.
            hl.key(kEnter);
          }},
         {{}, [&] {
            ASSERT_EQ(com2.received().size(), 1u);
            EXPECT_EQ(com2.received()[0], c.sent);
            EXPECT_EQ(std::string(station::tbuff), c.sent);
            EXPECT_EQ(shown(kCreditLine), c.shown);
            EXPECT_TRUE(highlighted(kCreditLine));
            EXPECT_EQ(station::t600mode, c.mode_after);
            EXPECT_EQ(ui::awin, 2);  // the line took the Enter
          }}});
  }
}

TEST_F(T600Test, CreditGoesOutAsOneLsv2Block) {
  Lsv2Peer com2(hl.peer(2));
  station::kelact = 7;
  station::pluact = 258;
  station::stkact = 3;
  // The raw bytes count here, not the unpacked message: ENQ (05), the framed block, EOT (04). The
  // mode is still 0, hence DE.
  std::string expected(1, '\x05');
  expected += block("55405540DE060702010300");
  expected += '\x04';
  run({{to_line(kCreditLine, {kEnter}), [&] { EXPECT_EQ(hl.peer(2).sent_text(), expected); }}});
}

// Both lines edit station::pluact, so the 4 left by typing 1234 must reappear on the article line.
TEST_F(T600Test, ArticleTypedOnTheCreditLineIsTheSharedArticle) {
  run({{to_line(kCreditLine, {'1', '2', '3', '4'}),
        [&] {
          EXPECT_EQ(station::pluact, 4);  // three digits at most: the fourth starts anew
          EXPECT_EQ(shown(kCreditLine), "Credit aufz\204hlen   4");
        }},
       {std::vector<int>(std::size_t(kCreditLine - kArticleLine), kUp),
        [&] { EXPECT_EQ(shown(kArticleLine), "Artikel Nr.:       4"); }}});
}

// Down ends the number input without touching the mode, and x on the clear line leaves monact at
// 0.
TEST_F(T600Test, OtherEventsPassThroughBothLinesAndNothingIsSent) {
  run({{to_line(kCreditLine, {kDown}),
        [&] {
          EXPECT_TRUE(highlighted(kClearLine));
          EXPECT_EQ(station::t600mode, 0);
        }},
       {{'x', kDown}, [&] {
          EXPECT_EQ(active().a, 0);  // wrapped to the title line
          EXPECT_EQ(station::monact, 0);
          EXPECT_TRUE(hl.peer(2).sent().empty());
        }}});
}

// Either arrow flips monact between 0 (TAG, message ending in 00) and 1 (MON, ending in 80). com2
// lives through all steps, so its count adds up to 2.
TEST_F(T600Test, ClearLineSwitchesDayAndMonthAndSendsTheClear) {
  Lsv2Peer com2(hl.peer(2));
  run({{to_line(kClearLine), [&] { EXPECT_EQ(shown(kClearLine), "L\224sche gesamt    TAG"); }},
       {{kEnter},
        [&] {
          ASSERT_EQ(com2.received().size(), 1u);
          EXPECT_EQ(com2.received()[0], "55405540940100");
          EXPECT_EQ(ui::awin, 2);
        }},
       {{kLeft},
        [&] {
          EXPECT_EQ(station::monact, 1);
          EXPECT_EQ(shown(kClearLine), "L\224sche gesamt    MON");
          EXPECT_TRUE(highlighted(kClearLine));
          EXPECT_EQ(com2.received().size(), 1u);  // the arrow sends nothing
        }},
       {{kEnter},
        [&] {
          ASSERT_EQ(com2.received().size(), 2u);
          EXPECT_EQ(com2.received()[1], "55405540940180");
        }},
       {{kRight}, [&] {
          EXPECT_EQ(station::monact, 0);
          EXPECT_EQ(shown(kClearLine), "L\224sche gesamt    TAG");
        }}});
}

}  // namespace
