/*
 * Walks the menu with scripted keys and checks which request blocks go out on port 2 and what the
 * menu shows afterwards. Each step given to run() pairs the keys to press with a check made after
 * them, and a step starts where the one before left the menu. Lsv2Peer plays the other end of the
 * line and collects the blocks it receives.
 */
#include <gtest/gtest.h>

#include <string>

#include "garno/garno.h"
#include "station/state.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;

class AnfrageTest : public Station {};

constexpr int kVersionLine = 3;

TEST_F(AnfrageTest, VersionQueryGoesOutAsOneLsv2Block) {
  Lsv2Peer com2(hl.peer(2));
  run({{{kDown, kDown, kDown, kEnter}, [&] {
          EXPECT_EQ(shown(kVersionLine), "VERSION-Anfragen    ");
          ASSERT_EQ(com2.received().size(), 1u);
          EXPECT_EQ(com2.received()[0], "0005130001");
          // ENQ, then STX, text and ETX, then ENQ and EOT. The literal is split because a hex
          // escape takes every hex digit behind it: \x02 and the digits in one piece would be read
          // as one number.
          const std::string expected =
              "\x05\x02"
              "0005130001\x03\x05\x04";
          EXPECT_EQ(hl.peer(2).sent_text(), expected);
          EXPECT_EQ(std::string(station::tbuff), "0005130001");
          EXPECT_EQ(ui::awin, 1);  // the action took the Enter: nothing opens
          EXPECT_EQ(active().a, kVersionLine);
          EXPECT_TRUE(highlighted(kVersionLine));
        }}});
}

TEST_F(AnfrageTest, ArrowsOnRequestsWithoutVariantChangeNothing) {
  run({{{kDown, kDown, kDown, kLeft},
        [&] {
          EXPECT_EQ(station::anfrmode, 0);
          EXPECT_EQ(station::repwert, 0);
          EXPECT_EQ(shown(kVersionLine), "VERSION-Anfragen    ");
          EXPECT_TRUE(hl.peer(2).sent().empty());
        }},
       // "Loesche Extra Storno", line 6 of the accounting submenu.
       {{kDown, kEnter, kDown, kDown, kDown, kDown, kDown, kDown, kRight}, [&] {
          EXPECT_EQ(shown(6),
                    "L\x94"
                    "sche Extra Storno ");
          EXPECT_EQ(station::anfrmode, 0);
          EXPECT_EQ(active().a, 6);
          EXPECT_TRUE(hl.peer(2).sent().empty());
        }}});
}

TEST_F(AnfrageTest, ExtraStornoDeletionIsSent) {
  Lsv2Peer com2(hl.peer(2));
  std::vector<int> k{kDown, kDown, kDown, kDown, kEnter};
  k.insert(k.end(), 6, kDown);
  k.push_back(kEnter);
  run({{k, [&] {
          ASSERT_EQ(com2.received().size(), 1u);
          EXPECT_EQ(com2.received()[0], "000657");
          EXPECT_EQ(ui::awin, 2);
        }}});
}

// Bon query lines: GARNO 4 table bons line 1, MIRAX line 7, KAV line 7.
struct QueryLine {
  // Downs in the main menu to the line that opens the submenu, then Downs inside it: {8, 7} means
  // eight, Enter, seven.
  int header, line;
};
const QueryLine kQueryLines[] = {{5, 1}, {8, 7}, {9, 7}};

std::vector<int> open_line(const QueryLine& q) {
  std::vector<int> k(std::size_t(q.header), kDown);
  k.push_back(kEnter);
  k.insert(k.end(), std::size_t(q.line), kDown);
  return k;
}

TEST_F(AnfrageTest, BonQueryByHandAndTheAutomaticModeShownOnAllThreeQueryLines) {
  Lsv2Peer com2(hl.peer(2));
  std::vector<Step> steps;
  auto k = open_line(kQueryLines[0]);
  k.push_back(kEnter);
  steps.push_back({k, [&] {
                     ASSERT_EQ(com2.received().size(), 1u);
                     EXPECT_EQ(com2.received()[0], "0018");
                     EXPECT_EQ(shown(1), "BON-Anfragen        ");
                   }});
  steps.push_back({{kRight}, [&] {
                     EXPECT_EQ(station::anfrmode, 1);
                     EXPECT_EQ(station::reptime, 1);
                     EXPECT_EQ(station::repwert, 0x178);
                     EXPECT_EQ(shown(1), "BON-Anfragen   autom");
                     EXPECT_TRUE(highlighted(1));
                   }});
  for (const QueryLine& q : kQueryLines) {
    auto o = open_line(q);
    // Esc leaves the submenu and Home goes back to the first line, from which open_line counts its
    // Downs.
    o.insert(o.begin(), {kEsc, kHome});
    steps.push_back({o, [&, q] { EXPECT_EQ(shown(q.line), "BON-Anfragen   autom"); }});
  }
  // Back on the GARNO 4 line, one more Enter sends by hand in automatic mode too.
  auto back = open_line(kQueryLines[0]);
  back.insert(back.begin(), {kEsc, kHome});
  back.push_back(kEnter);
  steps.push_back({back, [&] {
                     // One block comes from the first step and one from this Enter; switching the
                     // mode and looking at the other lines has sent nothing.
                     EXPECT_EQ(com2.received().size(), 2u);
                     station::anfrmode = 2;  // as the MIRAX query sets it
                   }});
  steps.push_back({{kLeft}, [&] {
                     EXPECT_EQ(station::anfrmode, 0);
                     EXPECT_EQ(station::reptime, 0);
                     EXPECT_EQ(station::repwert, 0);
                     EXPECT_EQ(shown(1), "BON-Anfragen        ");
                   }});
  run(steps);
}

}  // namespace
