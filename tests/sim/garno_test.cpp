// The GARNO 4 node and its terminal, by the texts the station exchanges
// with them.
#include "sim/garno.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station_side.h"

namespace sim {
namespace {

using simtest::ACK0;
using simtest::ACK1;
using simtest::NAK;
using simtest::Notes;
using simtest::StationSide;

// A node with its log and the station's end of the line. The order of the members matters: node is
// built from notes.log and st from node, so each must follow what it uses.
struct Node {
  Notes notes;
  GarnoNode node{notes.log, Timing{}, 0, 0};
  StationSide st{node};
  // The node's answer to a text of the station's.
  std::string ask(const std::string& text) {
    // Both acknowledgements come back joined, so a missing one or a wrong order shows here. EXPECT
    // does not stop the test, so the answer is still taken afterwards.
    EXPECT_EQ(st.call(text), ACK0 + ACK1) << text;
    return st.take();
  }
  // A text the node takes without answering.
  void tell(const std::string& text) {
    EXPECT_EQ(st.call(text), ACK0 + ACK1) << text;
    // An unexpected answer fails here, instead of being mistaken for the reply to the next ask.
    EXPECT_EQ(st.wait(300), "") << text;
  }
};

TEST(GarnoNode, BonQueriesFetchTheStockThenNoBons) {
  Node n;
  const char* const stock[] = {
      "01070000000300100100012000020010100000900", "01070000000500100200012000030020500000840",
      "01070000000100100100012000010000700000000", "01070000000200200300014000010000000001250",
      "01070000008C00200100014000010123400001590", "01070000010300100100012000010010100000450",
      "01070000080300300200020000020031000000560",
  };
  // Each acknowledged answer moves the node on by one record, so the order of the list counts. The
  // last eight digits are the amount: 00000900 is 9,00.
  for (const char* bon : stock) EXPECT_EQ(n.ask("0018"), bon);
  EXPECT_EQ(n.ask("0018"), "0119");
  // Asked again, the node must not start over with the first record.
  EXPECT_EQ(n.ask("0018"), "0119");
  EXPECT_TRUE(n.notes.has("storno bon"));
  EXPECT_TRUE(n.notes.has("house bon"));
  EXPECT_TRUE(n.notes.has("price 2, follow-up bon"));
}

TEST(GarnoNode, ARecordThatDidNotGetThroughComesAgain) {
  Node n;
  EXPECT_EQ(n.st.call("0018"), ACK0 + ACK1);
  // The record is refused with NAK, so the node must not count it as delivered: the next query
  // brings the same one, and only the query after that the second.
  EXPECT_EQ(n.st.take(3000, NAK), "01070000000300100100012000020010100000900");
  EXPECT_EQ(n.ask("0018"), "01070000000300100100012000020010100000900");
  EXPECT_EQ(n.ask("0018"), "01070000000500100200012000030020500000840");
}

TEST(GarnoNode, VersionAndReports) {
  struct Case {
    const char* query;
    std::size_t length;
    const char* begins;
  };
  // The lengths follow from a head of 10 characters and fixed rows: 810 = 10 + 25 * 32, 67 = 10 +
  // 3 * 19, 210 = 10 + 5 * 40. Just the beginning of each answer is written out, so the length is
  // what guards the rest.
  const Case cases[] = {
      {"0005130001", 34, "0005130001GARNO-4 SIMUL. V1.000101"},
      {"000542", 810,
       "0105420000"
       "00001250000015600000187000002180"
       "0000250000002810"},
      {"000543", 810,
       "0105430000"
       "00028750000358800004301000050140"},
      {"000544", 67,
       "0105440000"
       "0010000544000000544"
       "0020000944000000944"
       "0030001344000001344"},
      {"000545", 67,
       "0105450000"
       "00100125120"},
      {"0005460002", 210,
       "0105460002"
       "00002000000022400000248000002720"
       "00000000"},
      {"0005470009", 210,
       "0105470009"
       "00000000"},
  };
  for (const Case& c : cases) {
    // A new node for each query, so no row depends on the one before it.
    Node n;
    const std::string got = n.ask(c.query);
    EXPECT_EQ(got.size(), c.length) << c.query;
    EXPECT_EQ(got.substr(0, std::string(c.begins).size()), c.begins) << c.query;
  }
}

TEST(GarnoNode, ReportsOfFullLengthCarryTheirSpecialRows) {
  Node n;
  // After the head each department row has four amounts of eight digits, 32 characters. The storno
  // row at 650 is row 20 counted from 0: 10 + 20 * 32. substr throws if the answer is shorter than
  // the offset.
  const std::string day = n.ask("000542");
  // Storno, cheque, credit card, booked in, booked out: four amounts each.
  EXPECT_EQ(day.substr(650, 32), "00000150000001600000017000000180");
  // 10 + 24 * 32 = 778 is the last of the 25 rows and ends exactly at 810.
  EXPECT_EQ(day.substr(778, 32), "00000750000007600000077000000780");
  // Rows count from 0, so department 7 is row 6. An unsold department keeps its row, filled with
  // zeros, and the later offsets hold.
  EXPECT_EQ(day.substr(10 + 32 * 6, 32), std::string(32, '0'));  // department 7 sold nothing
  const std::string waiter = n.ask("0005460001");
  // A waiter's row has five amounts, 40 characters, so 170 = 10 + 4 * 40 is the fifth and last
  // row.
  EXPECT_EQ(waiter.substr(170, 40), "0000005000000055000000600000006500000070");
}

TEST(GarnoNode, DeletionsAndBonsChangeTheAccounts) {
  struct Case {
    std::vector<const char*> told;
    const char* query;
    const char* answer;  // whole, or its beginning when it ends in '*'
  };
  const std::string no_amounts(800, '0');
  // Deleting everything leaves the bare head, deleting waiter 2 leaves rows 001 and 003. The bon
  // of 2,00 raises waiter 1's first amount from 00005440 to 00005640, while the second stays at
  // 00000544. The rows for 000645 and 000656 show that those deletions leave this report alone.
  const Case cases[] = {
      {{"000644"}, "000544", "0105440000"},
      {{"0006460002"},
       "000544",
       "0105440000"
       "0010000544000000544"
       "0030001344000001344"},
      {{"000645"},
       "000544",
       "0105440000"
       "0010000544000000544*"},
      {{"000655"}, "000544", "0105440000"},
      {{"000656"},
       "000544",
       "0105440000"
       "0010000544000000544*"},
      {{"00070012800300100100033000020000100000200000"},
       "000544",
       "0105440000"
       "0010000564000000544*"},
      {{"00070001000300100100033000020000100000200000"},
       "000544",
       "0105440000"
       "0010000544000000544*"},  // a credit is not booked
  };
  for (const Case& c : cases) {
    Node n;
    // tell also checks that neither a deletion nor a bon is answered.
    for (const char* t : c.told) n.tell(t);
    std::string want = c.answer;
    const std::string got = n.ask(c.query);
    // The star is cut off before comparing, so it never counts as part of the expected text.
    if (want.back() == '*') {
      want.pop_back();
      EXPECT_EQ(got.substr(0, want.size()), want) << c.told[0];
    } else {
      EXPECT_EQ(got, want) << c.told[0];
    }
  }
  Node n;
  n.tell("000642");
  // Unlike the waiter report, the cleared department report keeps its full length: 10 characters
  // of head and 800 zeros.
  EXPECT_EQ(n.ask("000542"), "0105420000" + no_amounts);
  EXPECT_EQ(n.ask("000543").substr(10, 8), "00028750");  // the month stays
}

TEST(GarnoNode, TableRequestsAnsweredFromTheNodesTables) {
  Node n;
  struct Step {
    const char* station;  // a request, a bon or a table operation
    const char* answer;   // "" for none
  };
  // The steps share one node and build on each other, so their order must stay. An answer is 0121,
  // two digits of status, three of waiter, five of table and eight of sum: 0121 05 001 00012
  // 00002190 tells waiter 2 that waiter 1 holds table 12 with 21,90. Table 99 goes from free (14)
  // to opened (07), empty (04), a sum of 2,00 (00), blocked (15) with the sum kept, and back to
  // free.
  const Step steps[] = {
      // Table 12 holds the stock's bons of waiter 1: 9,00 + 8,40 + 0 + 4,50.
      {"00130100100012", "0121000010001200002190"},
      {"00130100200012", "0121050010001200002190"},
      {"00130000100000", "0121030010000000000000"},  // no table number
      {"00130000500099", "0121140050009900000000"},  // test of a free table
      {"00130100500099", "0121070050009900000000"},  // opened
      {"00130200500099", "0121040050009900000000"},  // open and empty
      {"00070012800300500100099000020000100000200000", ""},
      {"00130000500099", "0121000050009900000200"},
      {"00091202000500099", ""},  // blocked
      {"00130000500099", "0121150050009900000200"},
      {"00091203000500099", ""},  // unblocked
      {"00091200000500099", ""},  // its data cleared
      {"00130000500099", "0121040050009900000000"},
      {"00091201000500099", ""},  // the table cleared
      {"00130000600099", "0121140060009900000000"},
  };
  for (const Step& s : steps) {
    // An empty answer means the text goes through tell, which insists on silence.
    if (*s.answer) {
      EXPECT_EQ(n.ask(s.station), s.answer) << s.station;
    } else {
      n.tell(s.station);
    }
  }
}

TEST(GarnoNode, TerminalChecksTheStationsTableAnswers) {
  Notes notes;
  // With 1 as the third argument, where Node passes 0, the terminal sends texts of its own.
  GarnoNode node(notes.log, Timing{}, 1, 0);
  StationSide st(node);
  EXPECT_EQ(st.wait(990), "");
  EXPECT_EQ(st.take(), "02130100400033");
  // Status 07 with sum 0 tells the terminal that table 33 is now open for waiter 4, which is what
  // it expects before its first bon.
  EXPECT_EQ(st.call("0021070040003300000000"), ACK0 + ACK1);
  EXPECT_TRUE(notes.has("terminal: table answer as expected"));

  // This bon books 7,00 on table 33. The terminal remembers it and holds the station's next table
  // answer against it.
  EXPECT_EQ(st.take(1100), "02070000000300400100033000020004200000700");
  EXPECT_EQ(st.take(1100), "02130100400033");
  st.call("0021040040003300000000");  // says empty: it holds 7,00
  EXPECT_TRUE(notes.has("differs: expected status 0, waiter 4, table 33, sum 7,00"));

  EXPECT_EQ(st.take(1100), "02070000000500400100033000010000700000250");
  EXPECT_EQ(st.take(1100), "02130000400034");
  // No answer: the terminal skips its turns while it waits, then gives up.
  EXPECT_EQ(st.take(3000), "(no bid)");
  st.wait(200);
  EXPECT_TRUE(notes.has("terminal: no table answer from the station"));
  // After giving up, the terminal goes on with a request for table 33, so one lost answer does not
  // stop it.
  EXPECT_EQ(st.take(1000), "02130100400033");
}

// A bon record read back gives every field as it was written, at the widest
// values the fields hold and with the flags' high bytes set.
TEST(GarnoBon, ReadsBackWhatTheNodeWrites) {
  const GarnoBon cases[] = {
      {1, 0x03, true, 1, 1, 12, 2, 101, 900, std::nullopt},
      {99, 0xFEDCBA98, true, 999, 999, 99999, 99999, 99999, 99999999, std::nullopt},
      {32, 0x00010005, true, 4, 20, 0, 1, 7, 0, std::nullopt},
  };
  for (const GarnoBon& c : cases) {
    const std::string text =
        garno_bon(c.node, c.flags, c.waiter, c.department, c.table, c.quantity, c.plu, c.amount);
    const auto bon = parse_garno_bon(text);
    ASSERT_TRUE(bon) << text;
    EXPECT_EQ(bon->node, c.node) << text;
    EXPECT_EQ(bon->flags, c.flags) << text;
    EXPECT_TRUE(bon->flags_hex) << text;
    EXPECT_EQ(bon->waiter, c.waiter) << text;
    EXPECT_EQ(bon->department, c.department) << text;
    EXPECT_EQ(bon->table, c.table) << text;
    EXPECT_EQ(bon->quantity, c.quantity) << text;
    EXPECT_EQ(bon->plu, c.plu) << text;
    EXPECT_EQ(bon->amount, c.amount) << text;
    EXPECT_FALSE(bon->counter) << text;
    EXPECT_EQ(parse_garno_bon(text + "007")->counter, 7) << text;
    EXPECT_FALSE(parse_garno_bon(text.substr(0, 40))) << text;
  }
  // A flag byte that is not hexadecimal reads 0 and is told apart.
  const auto bad = parse_garno_bon("010700G1000300100100012000020010100000900");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->flags, 0x0003u);
  EXPECT_FALSE(bad->flags_hex);
}

}  // namespace
}  // namespace sim
