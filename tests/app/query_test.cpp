/*
 * Checks the lines that send a request: the version query, the deletion of "Extra Storno" and the
 * bon queries. Enter sends one block at once and leaves the window and cursor where they are. On a
 * bon query line Right switches the automatic mode on and Left switches it off, and one shared
 * mode shows on all three such lines; other request lines ignore the arrows. The peer on COM2
 * collects the blocks, so tests can compare both the text and the raw bytes sent.
 */
#include <gtest/gtest.h>

#include <string>

#include "garno/garno.h"
#include "station/state.h"
#include "tests/support/menu_path.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;

// The request lines of ui/query: the version query of the top menu and the bon
// query lines of GARNO 4, MIRAX and KAV, which share one automatic mode.
class AnfrageTest : public Station {};

const int kVersionLine = menupath::line({"VERSION-Anfragen"});
// The path is looked up with a plain ö, while the screen text compared further down holds the
// single byte \x94.
const int kExtraStorno = menupath::line({"GARNO 4 ABRECHNUNGEN", "Lösche Extra Storno"});

TEST_F(AnfrageTest, VersionQueryGoesOutAsOneLsv2Block) {
  Lsv2Peer com2(hl.peer(2));
  run({{menupath::keys_to({"VERSION-Anfragen"}, {kEnter}), [&] {
          EXPECT_EQ(shown(kVersionLine), "VERSION-Anfragen    ");
          ASSERT_EQ(com2.received().size(), 1u);
          EXPECT_EQ(com2.received()[0], "0005130001");
          // ENQ, STX, the text, ETX, a check byte and EOT. The check byte is the XOR of the text
          // and ETX: the 0x30 parts of the ten digits cancel out, 5 ^ 1 ^ 3 ^ 1 = 6, and 6 ^ 3 =
          // 5. The literal is split so that \x02 does not swallow the digits after it.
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
  // From the version line into the accounting submenu, to its extra storno
  // deletion, and Right there.
  std::vector<int> extra_storno_from_version =
      menupath::downs_from({"VERSION-Anfragen"}, {"GARNO 4 ABRECHNUNGEN"});
  extra_storno_from_version.push_back(kEnter);
  for (int k : menupath::downs(kExtraStorno)) extra_storno_from_version.push_back(k);
  extra_storno_from_version.push_back(kRight);
  run({{menupath::keys_to({"VERSION-Anfragen"}, {kLeft}),
        [&] {
          EXPECT_EQ(station::anfrmode, 0);
          EXPECT_EQ(station::repwert, 0);
          EXPECT_EQ(shown(kVersionLine), "VERSION-Anfragen    ");
          EXPECT_TRUE(hl.peer(2).sent().empty());
        }},
       {extra_storno_from_version, [&] {
          EXPECT_EQ(shown(kExtraStorno),
                    "L\x94"
                    "sche Extra Storno ");
          EXPECT_EQ(station::anfrmode, 0);
          EXPECT_EQ(active().a, kExtraStorno);
          EXPECT_TRUE(hl.peer(2).sent().empty());
        }}});
}

TEST_F(AnfrageTest, ExtraStornoDeletionIsSent) {
  Lsv2Peer com2(hl.peer(2));
  const std::vector<int> k =
      menupath::keys_to({"GARNO 4 ABRECHNUNGEN", "Lösche Extra Storno"}, {kEnter});
  run({{k, [&] {
          ASSERT_EQ(com2.received().size(), 1u);
          EXPECT_EQ(com2.received()[0], "000657");
          // The action takes the Enter, so the submenu stays open.
          EXPECT_EQ(ui::awin, 2);
        }}});
}

// The bon query lines of GARNO 4, MIRAX and KAV.
struct QueryLine {
  const char* header;
  int line;
};
const QueryLine kQueryLines[] = {
    {"GARNO 4 TISCH-BONS", menupath::line({"GARNO 4 TISCH-BONS", "BON-Anfragen"})},
    {"MIRAX neues Protokoll", menupath::line({"MIRAX neues Protokoll", "BON-Anfragen"})},
    {"KAV + Prüfsumme", menupath::line({"KAV + Prüfsumme", "BON-Anfragen"})}};

// The keys count from the first line of the top menu. A caller that is still in a submenu has to
// put Esc and Home in front.
std::vector<int> open_line(const QueryLine& q) {
  return menupath::keys_to({q.header, "BON-Anfragen"});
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
    o.insert(o.begin(), {kEsc, kHome});
    // q is copied because the steps run after the loop has ended.
    steps.push_back({o, [&, q] { EXPECT_EQ(shown(q.line), "BON-Anfragen   autom"); }});
  }
  // Back on the GARNO 4 line, one more Enter sends by hand in automatic mode too.
  auto back = open_line(kQueryLines[0]);
  back.insert(back.begin(), {kEsc, kHome});
  back.push_back(kEnter);
  steps.push_back({back, [&] {
                     // One block from the Enter in the first step and one from this Enter. The
                     // test does not advance the clock, so the automatic mode adds none.
                     EXPECT_EQ(com2.received().size(), 2u);
                     station::anfrmode = 2;  // as the MIRAX query sets it
                   }});
  steps.push_back({{kLeft}, [&] {
                     // Left has to switch off from mode 2 as well as from mode 1, and clear the
                     // repeat time and value along with it.
                     EXPECT_EQ(station::anfrmode, 0);
                     EXPECT_EQ(station::reptime, 0);
                     EXPECT_EQ(station::repwert, 0);
                     EXPECT_EQ(shown(1), "BON-Anfragen        ");
                   }});
  run(steps);
}

}  // namespace
