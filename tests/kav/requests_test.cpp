#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kav_screen.h"
#include "serial/link.h"
#include "station/automode.h"
#include "station/state.h"
#include "tests/support/bytes.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;
using kavtest::to_kav;
using linebytes::show, linebytes::xor_check;

using kavtest::cat, kavtest::times;
using kavtest::kArticleLine, kavtest::kCreditLine, kavtest::kPollLine, kavtest::kQuantityLine,
    kavtest::kTableRecordLine, kavtest::kWaiterLine;

struct SendCase {
  std::vector<int> keys;  // from the top menu
  std::string record;     // without its check character
  int check;              // the check byte as worked out by hand, or -1: xor_check
  int mode;               // credit mode afterwards
};

// Digits typed into a field end when the next key moves on; the record goes
// out on Enter with the values typed so far.
const SendCase kSendCases[] = {
    // Start values: table 0, waiter 1, article 1, quantity 1.
    {to_kav(kTableRecordLine, {kEnter}), "@000001", 0x41, 0},
    // A table number of four digits makes the record one character longer.
    {to_kav(kWaiterLine, cat({{'1', '2'},
                              menupath::downs(kTableRecordLine - kWaiterLine),
                              {'1', '0', '0', '0', kEnter}})),
     "@1000012", -1, 0},
    {to_kav(kQuantityLine,
            cat({{'3'}, menupath::downs(kCreditLine - kQuantityLine), {'2', '5', kEnter}})),
     "K00030025", 0x4F, 0},
    {to_kav(kCreditLine, {'2', '5', kRight, kEnter}), "K0025", 0x4C, 1},
    {to_kav(kCreditLine, {'2', '5', kRight, kRight, kEnter}), "S0025", -1, 2},
    {to_kav(kWaiterLine, cat({{'1', '2'},
                              menupath::downs(kCreditLine - kWaiterLine),
                              {'2', '5'},
                              times(3, kRight),
                              {kEnter}})),
     "Q012025", 0x55, 3},
    {to_kav(kCreditLine, {kLeft, kEnter}), "q001001", -1, 4},
    // An article number of four digits, set on the article line.
    {to_kav(kArticleLine, cat({{'1', '2', '3', '4'},
                               menupath::downs(kCreditLine - kArticleLine),
                               times(3, kRight),
                               {kEnter}})),
     "Q0011234", -1, 3},
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.record; }

class KavSend : public Station, public ::testing::WithParamInterface<SendCase> {};

TEST_P(KavSend, RecordGoesOutWithItsCheckAndShowsInTheSendMonitor) {
  const SendCase& c = GetParam();
  const int check = c.check >= 0 ? c.check : xor_check(c.record);
  run({{c.keys, [&] {
          EXPECT_EQ(show(hl.peer(2).sent_text()), show(c.record + char(check)));
          EXPECT_EQ(std::string(station::tbuff), c.record);
          EXPECT_EQ(station::t600mode, c.mode);
          EXPECT_EQ(serial::protokoll, 3);
          EXPECT_EQ(serial::tx, 1);
          EXPECT_EQ(serial::rx, 0);
          // The record as characters, the check as a red hexadecimal number.
          char hex[8];
          std::snprintf(hex, sizeof hex, " %02X", unsigned(check));
          EXPECT_EQ(kavtest::rows(hl, console::kSendWindow),
                    std::vector<std::string>{c.record + hex});
          const console::WINCOL& w = console::wind[console::kSendWindow];
          const int x = w.l + int(c.record.size()), y = w.t + 1;  // output starts on row 2
          for (int i = 1; i <= 2; ++i) EXPECT_EQ(hl.fg(x + i, y), console::kRed);
          EXPECT_EQ(ui::awin, 2);  // Enter was the action's: nothing opened or closed
        }}});
}

INSTANTIATE_TEST_SUITE_P(Records, KavSend, ::testing::ValuesIn(kSendCases));

class KavRequests : public Station {};

TEST_F(KavRequests, CreditLineStepsThroughTheFiveModesBothWays) {
  // Right from mode 0 through 4 and round; left from 0 to 4 and back down.
  const char* const texts[5] = {"Credit Stk. aufz.  1", "Credit aufz\204hlen   1",
                                "Credit storno      1", "AutoCredit aufz.   1",
                                "AutoCredit stor.   1"};
  std::vector<Step> steps;
  steps.push_back({to_kav(kCreditLine), [&] { EXPECT_EQ(shown(kCreditLine), texts[0]); }});
  const int right[] = {1, 2, 3, 4, 0};
  for (int m : right) {
    steps.push_back({{kRight}, [&, m] {
                       EXPECT_EQ(station::t600mode, m);
                       EXPECT_EQ(shown(kCreditLine), texts[m]);
                       EXPECT_TRUE(highlighted(kCreditLine));
                     }});
  }
  const int left[] = {4, 3, 2, 1, 0};
  for (int m : left) {
    steps.push_back({{kLeft}, [&, m] {
                       EXPECT_EQ(station::t600mode, m);
                       EXPECT_EQ(shown(kCreditLine), texts[m]);
                     }});
  }
  // The article typed on the line stays through a change of mode.
  steps.push_back({{'7', kRight}, [&] {
                     EXPECT_EQ(station::pluact, 7);
                     EXPECT_EQ(shown(kCreditLine), "Credit aufz\204hlen   7");
                   }});
  run(steps);
  EXPECT_TRUE(hl.peer(2).sent().empty());
}

TEST_F(KavRequests, EnterOnThePollLineSendsTheSingleEInTheReceiveMonitor) {
  run({{to_kav(kPollLine, {kEnter}), [&] {
          EXPECT_EQ(hl.peer(2).sent_text(), "E");
          EXPECT_EQ(serial::protokoll, 3);
          EXPECT_EQ(serial::rx, 1);
          EXPECT_EQ(serial::tx, 0);
          EXPECT_EQ(kavtest::rows(hl, console::kReceiveWindow), std::vector<std::string>{"E"});
          EXPECT_TRUE(kavtest::rows(hl, console::kSendWindow).empty());
          EXPECT_EQ(station::anfrmode, 0);
          EXPECT_EQ(shown(kPollLine), "BON-Anfragen        ");
        }}});
}

TEST_F(KavRequests, ArrowsOnThePollLineSwitchOffAnyAutomaticModeOrStartTheKavOne) {
  station::switch_auto(1);  // the GARNO 4 bon query is running
  run({{to_kav(kPollLine), [&] { EXPECT_EQ(shown(kPollLine), "BON-Anfragen   autom"); }},
       {{kRight},
        [&] {
          EXPECT_EQ(station::anfrmode, 0);
          EXPECT_EQ(station::repwert, 0);
          EXPECT_EQ(station::reptime, 0);
          EXPECT_EQ(shown(kPollLine), "BON-Anfragen        ");
        }},
       {{kLeft},
        [&] {
          EXPECT_EQ(station::anfrmode, 3);
          EXPECT_EQ(station::repwert, 0x178);
          EXPECT_EQ(station::reptime, 1);
          EXPECT_EQ(shown(kPollLine), "BON-Anfragen   autom");
          EXPECT_TRUE(highlighted(kPollLine));
          EXPECT_TRUE(hl.peer(2).sent().empty()) << "switching sends nothing";
        }},
       // Once the interval has passed with no event, the poll goes out as
       // Enter sends it.
       {{}, [&] { hl.advance_time(2); }},
       {{},
        [&] {
          EXPECT_EQ(hl.peer(2).sent_text(), "E");
          EXPECT_EQ(serial::protokoll, 3);
          EXPECT_EQ(serial::rx, 1);
          EXPECT_EQ(serial::tx, 0);
        }},
       {{kRight}, [&] { EXPECT_EQ(station::anfrmode, 0); }}});
}

}  // namespace
