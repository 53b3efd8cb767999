/*
 * Runs the main loop app::menue() and checks what it does between keys: repeating a query, taking
 * in received blocks, ending and starting again. The simulated hardware in hl supplies keys, clock
 * and serial peers, and its idle callback lets a test act while the loop waits. Parameters live in
 * the station and serial namespaces and outlast menue_init(), which resets only the windows and
 * the cursor.
 */
#include "app/menue.h"

#include <gtest/gtest.h>

#include <string>

#include "serial/monitor.h"
#include "serial/uart.h"
#include "station/state.h"
#include "tests/support/menu_path.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;

class MenueTest : public Station {};

// Stops on the line without pressing Enter, so the caller decides whether to send a query or
// switch the mode.
std::vector<int> to_bon_query() {
  return menupath::keys_to({"GARNO 4 TISCH-BONS", "BON-Anfragen"});
}

TEST_F(MenueTest, AutomaticBonQueryRepeatsAfterTwoIdleSecondsUntilSwitchedOff) {
  Lsv2Peer com2(hl.peer(2));
  for (int k : to_bon_query()) hl.key(k);
  hl.key(kRight);
  int idles = 0, ticks = 0;
  std::size_t sent_when_off = 0;
  long off_at = 0;
  // Moves the clock only when the loop is idle. Three queries at two seconds each take the six
  // ticks checked below.
  hl.on_idle = [&] {
    ++idles;
    if (com2.received().size() < 3) {
      hl.advance_time(1);
      ++ticks;
      return true;
    }
    // off_at also serves as the flag for "not switched off yet". The clock has moved on by now, so
    // the stored time is not 0.
    if (off_at == 0) {
      EXPECT_EQ(shown(1), "BON-Anfragen   autom");
      hl.key(kLeft);
      off_at = hl.time();
      sent_when_off = com2.received().size();
      return true;
    }
    // Ten more seconds would be enough for five queries if the mode were still on. The count of 3
    // after the loop shows that none went out.
    if (hl.time() < off_at + 10) {
      hl.advance_time(1);
      return true;
    }
    // Needed twice: the first Esc closes the submenu, the second ends the loop in the top menu.
    hl.key(kEsc);
    return true;
  };
  app::menue();
  // The callback refers to locals of this test, so it has to be removed before they go out of
  // scope.
  hl.on_idle = nullptr;
  ASSERT_EQ(com2.received().size(), 3u);
  for (const std::string& t : com2.received()) EXPECT_EQ(t, "0018");
  EXPECT_EQ(sent_when_off, 3u);
  // Each query after the clock moved by two seconds (more than reptime = 1).
  EXPECT_EQ(ticks, 6);
  EXPECT_EQ(station::anfrmode, 0);
  EXPECT_EQ(station::repwert, 0);
  EXPECT_EQ(station::reptime, 0);
}

TEST_F(MenueTest, AltOneSendsTheRequestOfTheAutomaticMode) {
  Lsv2Peer com2(hl.peer(2));
  run({{{kAlt1}, [&] { EXPECT_TRUE(hl.peer(2).sent().empty()); }},  // mode off: nothing
       {{},
        [&] {
          station::anfrmode = 1;
          // A key queued inside a check is handled during the next step, which therefore has no
          // keys of its own and only looks at the result.
          hl.key(kAlt1);
        }},
       {{},
        [&] {
          ASSERT_EQ(com2.received().size(), 1u);
          EXPECT_EQ(com2.received()[0], "0018");
          EXPECT_EQ(serial::protokoll, 1);
          hl.peer(2).clear_sent();
          station::anfrmode = 2;
          hl.key(kAlt1);
        }},
       {{},
        [&] {
          EXPECT_EQ(hl.peer(2).sent_text(), "E");
          EXPECT_EQ(serial::protokoll, 2);
          EXPECT_EQ(serial::tx, 0);
          EXPECT_EQ(serial::rx, 1);
          hl.peer(2).clear_sent();
          station::anfrmode = 3;
          hl.key(kAlt1);
        }},
       {{}, [&] {
          EXPECT_EQ(hl.peer(2).sent_text(), "E");
          EXPECT_EQ(serial::protokoll, 3);
          station::anfrmode = 0;
        }}});
}

// The head is two fields of two characters: "0507123" gives 5 and 7 and the rest is ignored. A
// blank may stand for a leading zero, and a missing second field, as in "77", gives 0.
struct HeadCase {
  const char* text;
  int node, ident;
};

TEST_F(MenueTest, ReceivedBlockHeadIsReadIntoNodeAndIdent) {
  const HeadCase cases[] = {
      {"0507123", 5, 7}, {"5512AB", 55, 12}, {"0119", 1, 19}, {" 9 3", 9, 3}, {"77", 77, 0},
  };
  Lsv2Peer com2(hl.peer(2));
  serial::protokoll = 1;
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.text);
    app::menue_init();
    // -1 occurs in none of the cases, so the 0 expected for "77" must have been written by the
    // block.
    station::node = station::ident = -1;
    run({{{}, [&] { com2.call(c.text); }}, {{}, [&] {
                                              EXPECT_EQ(station::node, c.node);
                                              EXPECT_EQ(station::ident, c.ident);
                                              EXPECT_EQ(std::string(station::rbuff), c.text);
                                              // The frame gave the menu window back.
                                              EXPECT_EQ(console::awind, 3);
                                              EXPECT_TRUE(highlighted(0));
                                            }}});
  }
}

TEST_F(MenueTest, EscInTheTopMenuEndsTheLoop) {
  hl.key(kEsc);
  app::menue();
  EXPECT_EQ(app::end, 0);
  EXPECT_EQ(ui::awin, 1);
  EXPECT_EQ(hl.keys_pending(), 0u);
}

TEST_F(MenueTest, RestartKeepsParametersAndStartsAtTheTop) {
  // A run that stops in a submenu (the station waits for a key that never comes).
  std::vector<int> keys = menupath::keys_to({"Baud Rate"});
  keys.insert(keys.end(), {'1', '9', '2', '0', '0', kEnter});
  for (int k : menupath::downs_from({"Baud Rate"}, {"GARNO 4 ABRECHNUNGEN"})) keys.push_back(k);
  keys.insert(keys.end(), {kEnter, kDown});
  for (int k : keys) hl.key(k);
  // The keys run out inside the submenu and the exception leaves menue() there, with window 2
  // still open for menue_init() to clear away.
  EXPECT_THROW(app::menue(), platform::testing::Stalled);
  EXPECT_EQ(ui::awin, 2);
  app::menue_init();
  EXPECT_EQ(ui::awin, 1);
  EXPECT_EQ(active().a, 0);
  EXPECT_EQ(serial::baud, 19200);
  EXPECT_EQ(ui::win[2].anz, 0);
  EXPECT_TRUE(ui::win[2].A.empty());
  run({{{}, [&] { EXPECT_EQ(shown(1), "Baud Rate:     19200"); }}});
}

}  // namespace
