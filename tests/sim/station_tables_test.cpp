// What the terminals expect of the station's table memory: sequences of
// bookings and requests with the answers the station must give.
#include "sim/station_tables.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace sim {
namespace {

// One row for both kinds of step; fields that do not apply to a kind are left at 0 or {}.
struct Step {
  char what;  // 'b' booking, 'g' GARNO 4 request, 't' TOLV 500 request
  int mode;   // of a GARNO 4 request
  int waiter, table;
  std::int32_t amount;  // of a booking
  TableAnswer answer;   // of a request
};

// The steps share one table memory, so each answer depends on the rows before it.
struct Case {
  const char* name;
  std::vector<Step> steps;
};

// Answers read status, waiter, sum. Tables 10 to 50 can be used, 51 to 60 are refused with a
// status of their own, and the two terminals have different codes for the same finding: table 9 is
// 8 for GARNO and 2 for TOLV. A refusal for the number carries the asking waiter and the sum last
// worked with, here 125; a table held by another carries the holder and its own sum.
const Case kCases[] = {
    {"GarnoOpensOnlyWhenAsked",
     {{'g', 0, 3, 12, 0, {14, 3, 0}},
      {'g', 1, 3, 12, 0, {7, 3, 0}},
      {'g', 1, 3, 12, 0, {4, 3, 0}},
      {'b', 0, 3, 12, 350, {}},
      {'g', 0, 3, 12, 0, {0, 3, 350}},
      {'g', 0, 4, 12, 0, {5, 3, 350}}}},
    {"TolvOpensAtOnce",
     {{'t', 0, 3, 12, 0, {5, 3, 0}},
      {'t', 0, 3, 12, 0, {8, 3, 0}},
      {'b', 0, 3, 12, 350, {}},
      {'t', 0, 3, 12, 0, {0, 3, 350}},
      {'t', 0, 4, 12, 0, {1, 3, 350}}}},
    {"RangesCarryTheLastSum",
     {{'b', 0, 1, 20, 125, {}},
      {'g', 1, 1, 20, 0, {0, 1, 125}},
      {'g', 1, 1, 9, 0, {8, 1, 125}},
      {'g', 1, 1, 61, 0, {9, 1, 125}},
      {'g', 1, 1, 51, 0, {13, 1, 125}},
      {'g', 1, 1, 60, 0, {13, 1, 125}},
      {'t', 0, 1, 9, 0, {2, 1, 125}},
      {'t', 0, 1, 61, 0, {3, 1, 125}},
      {'t', 0, 1, 51, 0, {7, 1, 125}},
      {'g', 1, 1, 10, 0, {7, 1, 0}},
      {'g', 1, 1, 49, 0, {7, 1, 0}},
      {'g', 1, 1, 50, 0, {7, 1, 0}}}},
    {"BookingsOutsideOrOnAnothersTableChangeNothing",
     {{'g', 1, 3, 12, 0, {7, 3, 0}},
      {'b', 0, 4, 12, 500, {}},
      {'b', 0, 3, 5, 500, {}},
      {'b', 0, 3, 51, 500, {}},
      {'g', 0, 3, 12, 0, {4, 3, 0}},
      {'b', 0, 3, 50, 70, {}},
      {'g', 0, 3, 50, 0, {0, 3, 70}}}},
    {"AWaiterZeroBookingLeavesTheTableFree",
     {{'b', 0, 0, 30, 200, {}},
      {'b', 0, 0, 30, 100, {}},
      {'g', 0, 5, 30, 0, {14, 5, 300}},
      {'g', 1, 5, 30, 0, {7, 5, 300}},
      {'g', 0, 5, 30, 0, {0, 5, 300}}}},
    {"ANegativeBookingLowersTheSum",
     {{'t', 0, 7, 12, 0, {5, 7, 0}},
      {'b', 0, 7, 12, 300, {}},
      {'b', 0, 7, 12, -100, {}},
      {'t', 0, 7, 12, 0, {0, 7, 200}}}},
};

// Failures name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Tables : public ::testing::TestWithParam<Case> {};

// Each case starts from an empty memory. Bookings give no answer, so their effect, or the lack of
// one, shows only in later requests.
TEST_P(Tables, AnswerAsTheStationMust) {
  StationTables t;
  const auto& steps = GetParam().steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.what == 'b') {
      // The table comes first here but after the waiter in the requests below; both are int in
      // Step, so a swap is easy to miss.
      t.book(s.table, s.waiter, s.amount);
      continue;
    }
    // Only the GARNO request has a mode; the TOLV one opens a free table at once.
    const TableAnswer a = s.what == 'g' ? t.garno_request(s.mode, s.waiter, s.table)
                                        : t.tolv_request(s.waiter, s.table);
    EXPECT_EQ(a.status, s.answer.status) << "step " << i;
    EXPECT_EQ(a.waiter, s.answer.waiter) << "step " << i;
    EXPECT_EQ(a.sum, s.answer.sum) << "step " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, Tables, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Tables 5 and 70 lie below and above the usable range and nothing was booked, so the 990 can only
// come from bon_amount.
TEST(Tables, ABonRecordSetsTheSumTheNextRefusalCarries) {
  StationTables t;
  t.bon_amount(990);
  EXPECT_EQ(t.garno_request(1, 1, 5), (TableAnswer{8, 1, 990}));
  EXPECT_EQ(t.tolv_request(1, 70), (TableAnswer{3, 1, 990}));
}

}  // namespace
}  // namespace sim
