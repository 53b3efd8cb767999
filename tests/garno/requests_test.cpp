/*
 * Plays key sequences on the GARNO 4 menus and checks the display lines and the blocks that arrive
 * at a test peer on hl.peer(2). Tests build a list of steps, each with keys and an optional check,
 * and hand it to run(), so a check executes later and sees the state left by the steps before it.
 * Lines are found by their menu text and reached by keys counted from the top. Modes, the send
 * counter and the typed numbers carry over between steps, so the order of cases matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "garno/state.h"
#include "station/state.h"
#include "tests/support/menu_path.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;

const char* const kAccounts = "GARNO 4 ABRECHNUNGEN";
const char* const kTableBons = "GARNO 4 TISCH-BONS";

// The result counts down from the top of the submenu, which is what go() needs.
int accounts_line(const char* text) { return menupath::line({kAccounts, text}); }
int table_bons_line(const char* text) { return menupath::line({kTableBons, text}); }
// Keys that move to line `line` of the open submenu.
std::vector<int> go(int line, std::vector<int> then = {}) {
  // Starting with kHome makes the keys independent of where the previous case left the cursor:
  // go(2, {kEnter}) gives kHome, kDown, kDown, kEnter.
  std::vector<int> k{kHome};
  k.insert(k.end(), std::size_t(line), kDown);
  k.insert(k.end(), then.begin(), then.end());
  return k;
}

// One key step on a submenu: what a line shows afterwards and the block
// sent by it (none for nullptr).
struct KeyCase {
  std::vector<int> keys;
  // The line that is read back and must also be highlighted, so the keys have to end on it.
  int line;
  const char* shows;
  const char* sends;
};

class Requests : public Station {
 protected:
  // Plays the cases in order after `open`, on one run of the main loop.
  void play(Lsv2Peer& com2, std::vector<int> open, const std::vector<KeyCase>& cases) {
    // The opening keys have no check; whatever they send would be counted against the first case.
    std::vector<Step> steps{{open, nullptr}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const KeyCase& c = cases[i];
      // The check runs after this loop has ended, so i is captured by value. The case itself may
      // be a reference, as `cases` outlives run().
      steps.push_back({c.keys, [&, i] {
                         SCOPED_TRACE("case " + std::to_string(i));
                         EXPECT_EQ(shown(c.line), c.shows);
                         EXPECT_TRUE(highlighted(c.line));
                         if (c.sends) {
                           // A failed ASSERT leaves just this lambda, with count_ not updated; it
                           // also keeps back() from reading an empty list.
                           ASSERT_EQ(com2.received().size(), count_ + 1);
                           EXPECT_EQ(com2.received().back(), c.sends);
                         } else {
                           EXPECT_EQ(com2.received().size(), count_);
                         }
                         count_ = com2.received().size();
                       }});
    }
    run(steps);
  }
  // Blocks received up to the end of the previous step. A case that sends must add exactly one, a
  // case with nullptr none.
  std::size_t count_ = 0;
};

// Accounting lines: 1 to 5 all departments and all waiters, 7 and 8 one waiter.
TEST_F(Requests, AccountingLinesSendDayOrMonthAsOneSettingForAll) {
  Lsv2Peer com2(hl.peer(2));
  // Expected texts fill the 20 columns of the line and hold ö as the single byte \224, unlike the
  // menu texts used for the lookup below.
  const char* day[] = {"Ges.Sparten  Abr.TAG",    "L\224sche Sparten   TAG", "Alle Kellner Abr.TAG",
                       "L\224sche alle Kell TAG", "L\224sche gesamt    TAG", "Kel.Sparten  TAG   5",
                       "Kel.l\224schen  TAG   5"};
  const char* month[] = {"Ges.Sparten  Abr.MON",    "L\224sche Sparten   MON",
                         "Alle Kellner Abr.MON",    "L\224sche alle Kell MON",
                         "L\224sche gesamt    MON", "Kel.Sparten  MON   5",
                         "Kel.l\224schen  MON   5"};
  const char* const texts[] = {"Ges.Sparten",      "Lösche Sparten", "Alle Kellner",
                               "Lösche alle Kell", "Lösche gesamt",  "Kel.Sparten",
                               "Kel.löschen"};
  int lines[7];
  for (int i = 0; i < 7; ++i) lines[i] = accounts_line(texts[i]);
  // The month code is the day code plus one, such as 000542 and 000543. The last two lines append
  // the waiter in four digits.
  const char* day_sent[] = {"000542", "000642",     "000544",    "000644",
                            "000655", "0005460005", "0006460005"};
  const char* month_sent[] = {"000543", "000643",     "000545",    "000645",
                              "000656", "0005470005", "0006470005"};

  std::vector<KeyCase> cases;
  // The waiter typed on the first waiter line; shown with 3 digits, sent with 4.
  cases.push_back({go(lines[5], {'5', kEnter}), lines[5], day[5], day_sent[5]});
  // The second waiter line expects 5 as well although nothing was typed there: both lines share
  // one number.
  for (int i = 0; i < 7; ++i)
    cases.push_back({go(lines[i], {kEnter}), lines[i], day[i], day_sent[i]});
  // The arrow is pressed on one line, but the loop after it expects MON on all seven. Switching
  // sends nothing by itself.
  cases.push_back({go(lines[2], {kRight}), lines[2], month[2], nullptr});
  for (int i = 0; i < 7; ++i)
    cases.push_back({go(lines[i], {kEnter}), lines[i], month[i], month_sent[i]});
  cases.push_back({go(lines[6], {kLeft}), lines[6], day[6], nullptr});
  // No Enter here: moving over the lines must show the day texts again without sending.
  for (int i = 0; i < 7; ++i) cases.push_back({go(lines[i]), lines[i], day[i], nullptr});
  // With two settings Left also goes from day to month, and a second Left returns to day.
  cases.push_back({go(lines[0], {kLeft}), lines[0], month[0], nullptr});
  cases.push_back({go(lines[0], {kLeft}), lines[0], day[0], nullptr});
  play(com2, menupath::keys_to({kAccounts}, {kEnter}), cases);
  EXPECT_EQ(station::monact, 0);
}

// Fields of a bon or credit record from the station.
std::string record(const char* node, const char* flags, const char* kel, const char* tisch,
                   const char* stk, const char* plu, const char* amount, const char* count) {
  // The widths are 2+2+8+3+3+5+5+5+8+3 = 44 characters. The arguments are joined as they are, so
  // callers must pass them already padded with zeros.
  return std::string(node) + "07" + flags + kel + "001" + tisch + stk + plu + amount + count;
}
// A bon with the start parameters: waiter 1, table 0, one piece of PLU 1, amount 100.
std::string bon(const char* count) {
  return record("00", "00128003", "001", "00000", "00001", "00001", "00000100", count);
}

const int kBonLine = table_bons_line("BON-Senden"), kStueckLine = table_bons_line("Stück");

TEST_F(Requests, BonsCarryTheSendCounterWhichWrapsAfterSeven) {
  Lsv2Peer com2(hl.peer(2));
  std::vector<Step> steps{{menupath::keys_to({kTableBons, "BON-Senden"}), nullptr}};
  // Ten sends run through 0 to 7 and start again, so the next counter value is 2.
  const char* counts[] = {"000", "001", "002", "003", "004", "005", "006", "007", "000", "001"};
  for (const char* c : counts) {
    steps.push_back({{kEnter}, [&, c] {
                       EXPECT_EQ(com2.received().back(), bon(c));
                       EXPECT_EQ(com2.received().back().size(), 44u);
                       EXPECT_EQ(shown(kBonLine), "BON-Senden          ");
                     }});
  }
  // A record that is not delivered counts all the same and is not repeated.
  steps.push_back({{}, [&] { com2.accept = [](const std::string&) { return false; }; }});
  // The peer refuses this record, yet it is listed in received() with its own counter value.
  steps.push_back({{kEnter}, [&] {
                     EXPECT_EQ(com2.received().back(), bon("002"));
                     // Cleared inside the check, so that the next Enter already meets a peer
                     // without a refusal.
                     com2.accept = nullptr;
                   }});
  steps.push_back({{kEnter}, [&] {
                     // Ten accepted, one refused and this one make 12; a repeat of the refused
                     // record would make it 13.
                     EXPECT_EQ(com2.received().size(), 12u);
                     EXPECT_EQ(com2.received().back(), bon("003"));
                   }});
  run(steps);
}

struct CreditCase {
  // With group 0 the node counts, modulo 16: 17 gives 01. Any other group ignores the node and
  // gives the group modulo 4 times 16: 999 leaves 3, so 48. Group 4 with node 3 gives 00 and not
  // 03, because the group is compared with 0 before it is reduced.
  std::int16_t grup, node;
  const char* address;
};

TEST_F(Requests, CreditsGoToAGroupOrASingleNode) {
  const CreditCase cases[] = {{0, 0, "00"}, {0, 3, "03"},  {0, 15, "15"}, {0, 17, "01"},
                              {1, 9, "16"}, {2, 0, "32"},  {3, 0, "48"},  {4, 3, "00"},
                              {5, 0, "16"}, {999, 0, "48"}};
  Lsv2Peer com2(hl.peer(2));
  std::vector<Step> steps{{menupath::keys_to({kTableBons, "BON-Senden"}), nullptr},
                          {{kRight}, [&] {
                             EXPECT_EQ(shown(kBonLine), "CREDIT-Senden       ");
                             EXPECT_TRUE(com2.received().empty());
                           }}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const CreditCase& c = cases[i];
    // A step without keys changes the state while the loop runs, after the previous check and
    // before the next Enter. Setting it here directly would leave the last case in force for all
    // sends.
    steps.push_back({{}, [c] {
                       station::g_Grup = c.grup;
                       station::g_Node = c.node;
                     }});
    // The counter advances with the cases, so the ninth credit carries 000 again.
    const std::string counter = "00" + std::to_string(i % 8);
    // Both c and counter are copied, because counter is gone at the end of this pass, long before
    // the check runs.
    steps.push_back({{kEnter}, [&, c, counter] {
                       SCOPED_TRACE(c.address);
                       EXPECT_EQ(com2.received().back(),
                                 record(c.address, "00010003", "001", "00000", "00001", "00001",
                                        "00000100", counter.c_str()));
                     }});
  }
  // Back to bons: the switch only changes the text and the next record.
  steps.push_back({{kLeft}, [&] {
                     EXPECT_EQ(shown(kBonLine), "BON-Senden          ");
                     EXPECT_EQ(com2.received().size(), std::size(cases));
                   }});
  steps.push_back({{kEnter}, [&] {
                     // Bons and credits share one counter: ten credits were sent, and 10 modulo 8
                     // is 2.
                     EXPECT_EQ(com2.received().back(), record("00", "00128003", "001", "00000",
                                                              "00001", "00001", "00000100", "002"));
                   }});
  run(steps);
}

TEST_F(Requests, BonsUseTheParametersOfTheMenu) {
  Lsv2Peer com2(hl.peer(2));
  run({{menupath::keys_to({kTableBons, "Stück"}), nullptr},
       {{'1', '2', kEnter},
        [&] {
          EXPECT_EQ(station::stkact, 12);
          // Written after the typed 12 was taken over and before the bon is sent, which must read
          // the values at the moment of Enter.
          station::kelact = 999;
          station::tisact = 42;
          station::pluact = 1234;
        }},
       {go(kBonLine, {kEnter}), [&] {
          ASSERT_EQ(com2.received().size(), 1u);
          // The amount follows the pieces at 100 each, so 12 pieces give 00001200. The counter is
          // still 000, since typing a number on the Stück line sends nothing.
          EXPECT_EQ(com2.received()[0],
                    record("00", "00128003", "999", "00042", "00012", "01234", "00001200", "000"));
        }}});
}

const int kTischant = table_bons_line("Tisch:"), kOpen = table_bons_line("Anfrage:"),
          kClear = table_bons_line("Lösche Daten"), kWalk = table_bons_line("lösche & öffne");

TEST_F(Requests, TableLinesSendTheirBlocksAndStepTheirModes) {
  Lsv2Peer com2(hl.peer(2));
  // An open block is 0013, two mode digits, 001 and the table in five digits; a clear block is
  // 000912, two mode digits, 0001 and the table. MAKE2 on table 42 thus gives 0013 02 001 00042.
  // Arrows step through the modes in a ring, and an Enter that ends a typed number also sends the
  // block.
  const std::vector<KeyCase> cases = {
      // Start values: TEST, clear data, table 0, waiter 1.
      {go(kOpen, {kEnter}), kOpen, "Anfrage:  TEST     0", "00130000100000"},
      {go(kClear, {kEnter}), kClear, "L\224sche Daten       0", "00091200000100000"},
      {go(kOpen, {kRight}), kOpen, "\231ffne:    MAKE     0", nullptr},
      {{kEnter}, kOpen, "\231ffne:    MAKE     0", "00130100100000"},
      {{kRight}, kOpen, "\231ffne:   MAKE2     0", nullptr},
      {{kRight}, kOpen, "Anfrage:  TEST     0", nullptr},
      {{kLeft}, kOpen, "\231ffne:   MAKE2     0", nullptr},
      // The table is typed into the field; one number for every table line.
      {{'4', '2', kEnter}, kOpen, "\231ffne:   MAKE2    42", "00130200100042"},
      {go(kWalk), kWalk, "l\224sche & \224ffne Ti 42", nullptr},
      {go(kClear, {kLeft}), kClear, "UnBlock   Tisch   42", nullptr},
      {{kEnter}, kClear, "UnBlock   Tisch   42", "00091203000100042"},
      {{kRight}, kClear, "L\224sche Daten      42", nullptr},
      {{kRight}, kClear, "L\224sche Tisch      42", nullptr},
      {{kRight}, kClear, "Blockiere Tisch   42", nullptr},
      {{kEnter}, kClear, "Blockiere Tisch   42", "00091202000100042"},
      // The answer mode sends nothing, also on Enter.
      {go(kTischant, {kLeft}), kTischant, "Tisch: nicht erlaubt", nullptr},
      {{kRight}, kTischant, "Tisch:     Automatic", nullptr},
      {{kRight}, kTischant, "Tisch:            OK", nullptr},
      {{kEnter}, kTischant, "Tisch:            OK", nullptr},
      {{kLeft, kLeft}, kTischant, "Tisch: nicht erlaubt", nullptr},
      // Arrows on the walk line change nothing.
      {go(kWalk, {kLeft, kRight}), kWalk, "l\224sche & \224ffne Ti 42", nullptr},
  };
  play(com2, menupath::keys_to({kTableBons}, {kEnter}), cases);
  // Two Lefts from OK pass Automatic and wrap to the last answer mode, 9. The other two lines were
  // left on MAKE2 and Blockiere Tisch, both number 2.
  EXPECT_EQ(garno::timode, 9);
  EXPECT_EQ(garno::tiopenmode, 2);
  EXPECT_EQ(garno::ticlearmode, 2);
}

struct WalkCase {
  std::int16_t open_mode, clear_mode;
  const char* table;  // typed on the walk line
  // Whether the peer acknowledges the clear block and the open block.
  bool take_clear, take_open;
  std::vector<std::string> sent;
  // Table number afterwards, also when the walk stopped early.
  int next;
};

TEST_F(Requests, ClearAndOpenMovesOnOnlyAfterBothBlocksWereAcknowledged) {
  // After a refused clear block no open block follows and the table stays, even 15. Once the clear
  // block is acknowledged, a table beyond 10 goes back to 1 even if the open block is refused, as
  // with 15. Within the range an acknowledged open block adds one: 9 gives 10, and 10 gives 1.
  const WalkCase cases[] = {
      {0, 0, "3", true, true, {"00091200000100003", "00130000100003"}, 4},
      {0, 0, "10", true, true, {"00091200000100010", "00130000100010"}, 1},
      {1, 2, "9", true, true, {"00091202000100009", "00130100100009"}, 10},
      {0, 0, "5", true, false, {"00091200000100005", "00130000100005"}, 5},
      {0, 0, "15", true, false, {"00091200000100015", "00130000100015"}, 1},
      {0, 0, "7", false, true, {"00091200000100007"}, 7},
      {0, 0, "15", false, true, {"00091200000100015"}, 15},
      {2, 3, "65535", true, true, {"00091203000165535", "00130200165535"}, 1},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.table);
    // A new peer for each case, so received() starts empty.
    Lsv2Peer com2(hl.peer(2));
    com2.accept = [&c](const std::string& t) {
      return t.rfind("000912", 0) == 0 ? c.take_clear : c.take_open;
    };
    // The previous case ended on the walk line, while the key path below starts from the top menu.
    app::menue_init();
    garno::tiopenmode = c.open_mode;
    garno::ticlearmode = c.clear_mode;
    std::vector<int> k = menupath::keys_to({kTableBons, "lösche & öffne"});
    for (const char* d = c.table; *d; ++d) k.push_back(*d);
    k.push_back(kEnter);
    run({{k, [&] {
            // Comparing the whole list also proves that nothing was sent after a refusal.
            EXPECT_EQ(com2.received(), c.sent);
            EXPECT_EQ(station::tisact, c.next);
            char want[21];
            // The octal escape ends after three digits; a hexadecimal one would swallow the "ff"
            // that follows.
            std::snprintf(want, sizeof want, "l\224sche & \224ffne Ti%3d", c.next);
            EXPECT_EQ(shown(kWalk), want);
          }}});
  }
}

}  // namespace
