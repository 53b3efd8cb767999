// GARNO 4 texts of both sides in words: the simulator's log and the
// station's journal show these.
#include "describe/garno.h"

#include <gtest/gtest.h>

#include <string>

#include "describe/text.h"

namespace describe {
namespace {

// Eight-digit amounts, n of them, counting up from `first` by `step`.
std::string amounts(int n, int first, int step) {
  // The amounts are joined with no separator, since a report text is read by position alone.
  // amounts(2, 1000, -900) gives 00001000 and then 00000100, which the waiter report shows as
  // 10,00/1,00.
  std::string out;
  // The zero padding holds each amount at eight digits. A value above 99999999 would print nine
  // and shift every field after it, so first and step must keep the whole run below that.
  for (int i = 0; i < n; ++i) out += format("%08d", first + i * step);
  return out;
}

// Each row is one whole text and the exact words for it. Numbers lose their leading zeros and
// money gets a decimal comma, so 00001590 reads 15,90. Values with no name of their own are still
// reported with their number, as in sub-kind 99, status 16 or message type 99, so that a log line
// keeps what came.
TEST(GarnoMeaning, TextsOfBothSides) {
  struct Case {
    // A std::string, unlike the meaning, because the report rows are put together at run time from
    // a head and amounts().
    std::string text;
    const char* meaning;
  };
  // The first two digits address the text, the next two are its type. Thus 0107000003 03 001 001
  // 00012 00001 00101 00000450 is a bon record of kind 03 from waiter 1, department 1, table 12, 1
  // x PLU 101 at 4,50, the 0003 before the kind marking storno and extra storno. In the day's
  // department report, replace() overwrites the first 32 zeros, one department's four columns, so
  // the sums over all 20 departments are just 1,00 to 4,00. "Cut short" is also the answer to a
  // record of full length with a G among its digits.
  const Case cases[] = {
      {"0018", "bon query"},
      {"0119", "no bons"},
      {"0005130001", "version query"},
      {"0005130001GARNO-4 SIMUL. V1.000101",
       "version answer: \"GARNO-4 SIMUL. V1.00\", node 1, count 1"},
      {"000543", "query: department totals, month"},
      {"000544", "query: all waiters, day"},
      {"0005470005", "query: departments of waiter 5, month"},
      {"0005990000", "type 05, sub-kind 99"},
      {"0005", "type 05 without a sub-kind"},
      // Department report: 20 departments of 4 columns, then 5 special rows.
      {"0105420000" + amounts(80, 0, 0).replace(0, 32, amounts(4, 100, 100)) + amounts(20, 5, 0),
       "department report, day: sums 1,00 2,00 3,00 4,00; storno 0,05 0,05 0,05 0,05; "
       "cheque 0,05 0,05 0,05 0,05; credit card 0,05 0,05 0,05 0,05; "
       "booked in 0,05 0,05 0,05 0,05; booked out 0,05 0,05 0,05 0,05"},
      {"0105450000", "waiter report, month: no waiters"},
      {"0105440000001" + amounts(2, 1000, -900) + "002" + amounts(2, 250, 0),
       "waiter report, day: waiter 1 10,00/1,00; waiter 2 2,50/2,50"},
      {"0105460007" + amounts(20, 100, 0) + amounts(5, 1, 1),
       "departments of waiter 7, day: sum 20,00; storno 0,01; cheque 0,02; credit card 0,03; "
       "booked in 0,04; booked out 0,05"},
      {"000642", "delete the department totals, day"},
      {"000645", "delete all waiters, month"},
      {"0006460005", "delete waiter 5, day"},
      {"000655", "delete everything, day"},
      {"000656", "delete everything, month"},
      {"000657", "delete the extra-storno data"},
      {"000658", "type 06, sub-kind 58"},
      {"00070012800300100100000000010000100000100003",
       "bon record, article: waiter 1, department 1, table 0, 1 x PLU 1, 1,00, counter 3"},
      {"32070001000300100100000000010000100000100000",
       "credit record to group 2, article: waiter 1, department 1, table 0, 1 x PLU 1, 1,00, "
       "counter 0"},
      {"05070001000500100100000000010000100000100",
       "credit record to node 5, drink: waiter 1, department 1, table 0, 1 x PLU 1, 1,00"},
      {"01070000008C00200100014000010123400001590",
       "bon record, extended article: waiter 2, department 1, table 14, 1 x PLU 1234, 15,90, "
       "price 2, follow-up bon"},
      {"01070000030300100100012000010010100000450",
       "bon record, article: waiter 1, department 1, table 12, 1 x PLU 101, 4,50, storno bon, "
       "extra storno"},
      {"01070000080600300200020000020031000000560",
       "bon record, unknown kind 6: waiter 3, department 2, table 20, 2 x PLU 310, 5,60, "
       "house bon"},
      {"0107000000030010010001200002001010000090", "bon record, cut short"},
      {"010700G1000300100100012000020010100000900", "bon record, cut short"},
      {"00091200000100012", "table data: clear the data of table 12, waiter 1"},
      {"00091202000100012", "table data: block table 12, waiter 1"},
      {"00091203000100012", "table data: unblock table 12, waiter 1"},
      {"00091204000100012", "type 09, unknown operation"},
      {"02130000400034", "table request, test: waiter 4, table 34"},
      {"02130100400033", "table request, open: waiter 4, table 33"},
      {"00130200100000", "table request, open (second variant): waiter 1, table 0"},
      {"0021050030001200000350",
       "table answer: status 5 (held by a waiter), waiter 3, table 12, sum 3,50"},
      {"0121070040003300000000",
       "table answer: status 7 (table newly opened), waiter 4, table 33, sum 0,00"},
      {"0121160040003300000000", "table answer: status 16 (unknown), waiter 4, table 33, sum 0,00"},
      {"0099", "unknown message type 99"},
      {"5540123CC900070C00", "a TOLV message"},
      {"X", "not a GARNO 4 message"},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the text itself
  // names the row that failed.
  for (const Case& c : cases) EXPECT_EQ(garno_meaning(c.text), c.meaning) << c.text;
}

}  // namespace
}  // namespace describe
