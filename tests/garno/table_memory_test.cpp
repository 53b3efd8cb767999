/*
 * Checks how the table memory books bons and answers table requests under the two numberings,
 * GARNO 4 and TOLV 500. Bons go in through tisch_add, requests through tisch_decide, whose answer
 * is copied into the station globals and compared there. The memory is global and survives from
 * step to step, which the sequences rely on; app::start_values empties it between independent
 * cases.
 */
#include "garno/table_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/main.h"
#include "garno/state.h"
#include "station/state.h"

namespace {

using garno::Numbering;

// station::summ before every request, to see whether the answer set it.
constexpr std::int32_t kKept = -7777;

enum class Op { Ask, Book };

// A Book step uses just the first four fields; its effect shows in a later Ask.
struct Step {
  Op op;
  int kel, table;
  int arg;  // request: the GARNO 4 mode (tl); bon: the amount
  int status = 0, kel_out = 0;
  std::int32_t summ = 0;  // of the answer; kKept where the answer leaves it
};

using Memory = std::vector<std::pair<int, std::int32_t>>;

// A copy of holder and sum per table, for comparing before and after. An empty table is the pair
// 0, 0.
Memory memory() {
  Memory m;
  for (const garno::TIDEF& e : garno::tis) m.emplace_back(e.kel, e.summ);
  return m;
}

class TableMemory : public ::testing::Test {
 protected:
  void SetUp() override { app::start_values(); }

  void ask(Numbering n, int kel, int table, int mode) {
    station::kel = std::int16_t(kel);
    // Numbers above 32767 turn negative here: 65535 becomes -1. The range tests depend on that.
    station::tisch = std::int16_t(table);
    station::tl = std::int16_t(mode);
    // No expected status is -1, so a value left from an earlier request cannot pass.
    station::th = -1;
    station::summ = kKept;
    // As the decoders do: the request from the message's fields, the answer
    // into th, kel and summ, which the answer they send reads.
    const garno::TableAnswer a =
        garno::tisch_decide(n, {station::kel, station::tisch, station::tl != 0});
    station::th = a.status;
    station::kel = a.kel;
    // An answer without a sum leaves kKept in place, which tells "no sum" from a sum of 0.
    if (a.has_summ) station::summ = a.summ;
  }

  void play(Numbering n, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      if (s.op == Op::Book) {
        garno::tisch_add(std::int16_t(s.table), std::int16_t(s.kel), s.arg);
        continue;
      }
      ask(n, s.kel, s.table, s.arg);
      EXPECT_EQ(station::th, s.status);
      EXPECT_EQ(station::kel, s.kel_out);
      EXPECT_EQ(station::summ, s.summ);
    }
  }
};

struct Sequence {
  const char* what;
  Numbering numbering;
  std::vector<Step> steps;
};

// In GARNO 4 a free table answers 14 to a test and 7 when opened; the holder gets 4 while the sum
// is 0 and 0 otherwise. TOLV 500 uses 5, 8 and 0 for opened, empty and with a sum. A table of
// another waiter gives 5 or 1, with the holder's number and no sum.
TEST_F(TableMemory, AutomaticAnswersFollowTheMemory) {
  // Waiter 0 leaves no holder: 250 and 50 add up to 300 and the table stays free. Once waiter 5
  // has opened it, the 1000 from waiter 0 is not booked and the sum remains 300.
  const Sequence cases[] = {
      {"GARNO 4: test, open, open again, a bon, another waiter",
       Numbering::Garno4,
       {{Op::Ask, 3, 12, 0, 14, 3, 0},
        {Op::Ask, 3, 12, 1, 7, 3, 0},
        {Op::Ask, 3, 12, 1, 4, 3, 0},
        {Op::Book, 3, 12, 350},
        {Op::Ask, 3, 12, 0, 0, 3, 350},
        {Op::Ask, 4, 12, 1, 5, 3, kKept},
        {Op::Ask, 4, 12, 2, 5, 3, kKept}}},
      {"TOLV 500: every request opens a free table",
       Numbering::Tolv500,
       {{Op::Ask, 3, 12, 0, 5, 3, 0},
        {Op::Ask, 3, 12, 0, 8, 3, 0},
        {Op::Book, 3, 12, 350},
        {Op::Ask, 3, 12, 0, 0, 3, 350},
        {Op::Ask, 4, 12, 0, 1, 3, kKept}}},
      {"a bon opens a free table; another waiter's bon is not booked",
       Numbering::Garno4,
       {{Op::Book, 3, 20, 100},
        {Op::Book, 4, 20, 500},
        {Op::Ask, 3, 20, 0, 0, 3, 100},
        {Op::Ask, 4, 20, 0, 5, 3, kKept}}},
      {"waiter 0 books onto a free table and leaves it free",
       Numbering::Garno4,
       {{Op::Book, 0, 30, 250},
        {Op::Book, 0, 30, 50},
        {Op::Ask, 5, 30, 0, 14, 5, 300},
        {Op::Ask, 5, 30, 1, 7, 5, 300},
        {Op::Ask, 5, 30, 1, 0, 5, 300},
        {Op::Book, 0, 30, 1000},
        {Op::Ask, 5, 30, 1, 0, 5, 300}}},
      {"a storno lowers the sum, down to an empty table",
       Numbering::Garno4,
       {{Op::Book, 3, 40, 500},
        {Op::Book, 3, 40, -200},
        {Op::Ask, 3, 40, 0, 0, 3, 300},
        {Op::Book, 3, 40, -300},
        {Op::Ask, 3, 40, 0, 4, 3, 0}}},
      {"the last table of the memory books like the others",
       Numbering::Tolv500,
       {{Op::Book, 6, 50, 120},
        {Op::Ask, 6, 50, 0, 0, 6, 120},
        {Op::Ask, 7, 50, 0, 1, 6, kKept},
        {Op::Book, 6, 10, 80},
        {Op::Ask, 6, 10, 0, 0, 6, 80},
        {Op::Book, 6, 49, 90},
        {Op::Ask, 6, 49, 0, 0, 6, 90}}},
  };
  for (const Sequence& c : cases) {
    SCOPED_TRACE(c.what);
    // Needed for each sequence, since the first two both use table 12.
    app::start_values();
    play(c.numbering, c.steps);
  }
}

TEST_F(TableMemory, BonsOutsideTheMemoryBookNothing) {
  // The values lie just outside 10 to 50 and at the ends of the ranges; 65535 arrives as -1 and
  // must not become an index.
  for (int table : {0, 9, 51, 60, 61, 65535}) {
    SCOPED_TRACE(table);
    const auto before = memory();
    garno::tisch_add(std::int16_t(table), 3, 100);
    EXPECT_EQ(memory(), before);
  }
}

struct RangeCase {
  // Below 10, from 51 to 60 and from 61 up each have their own status. 40000 and 65535 belong to
  // the last group, although they are negative as 16-bit values.
  int table;
  int garno4, tolv500;
  bool from_memory;  // decided from an entry, which the request opens
};

TEST_F(TableMemory, TableNumbersOutsideTheMemoryAreAnsweredByTheirRange) {
  const RangeCase cases[] = {
      {0, 8, 2, false},     {9, 8, 2, false},     {10, 7, 5, true},   {49, 7, 5, true},
      {50, 7, 5, true},     {51, 13, 7, false},   {60, 13, 7, false}, {61, 9, 3, false},
      {40000, 9, 3, false}, {65535, 9, 3, false},
  };
  for (const RangeCase& c : cases) {
    for (Numbering n : {Numbering::Garno4, Numbering::Tolv500}) {
      SCOPED_TRACE("table " + std::to_string(c.table) +
                   (n == Numbering::Garno4 ? " GARNO 4" : " TOLV 500"));
      app::start_values();
      // Mode 1 makes GARNO 4 open a free table; TOLV 500 does so in either mode.
      ask(n, 3, c.table, 1);
      EXPECT_EQ(station::th, n == Numbering::Garno4 ? c.garno4 : c.tolv500);
      EXPECT_EQ(station::kel, 3);
      EXPECT_EQ(station::summ, c.from_memory ? 0 : kKept);
      if (c.from_memory) {
        EXPECT_EQ(garno::tis[c.table - garno::kFirstTable].kel, 3);
      }
    }
  }
}

struct ForcedCase {
  int timode;
  int garno4, tolv500;
};

TEST_F(TableMemory, ForcedModesAnswerTheirStatusAndNeverClaimATable) {
  // The same forced mode gives different numbers: mode 3 is "held by another" in both, 5 in GARNO
  // 4 and 1 in TOLV 500.
  const ForcedCase cases[] = {
      {1, 0, 0}, {2, 4, 8}, {3, 5, 1},  {4, 6, 6},  {5, 7, 5},
      {6, 8, 2}, {7, 9, 3}, {8, 13, 7}, {9, 14, 4},
  };
  for (const ForcedCase& c : cases) {
    for (Numbering n : {Numbering::Garno4, Numbering::Tolv500}) {
      const bool g4 = n == Numbering::Garno4;
      SCOPED_TRACE("mode " + std::to_string(c.timode) + (g4 ? " GARNO 4" : " TOLV 500"));
      app::start_values();
      garno::tisch_add(12, 3, 350);
      garno::timode = std::int16_t(c.timode);
      // Taken after the bon, so the comparison at the end covers the held table as well as the
      // free ones.
      const auto before = memory();
      const int want = g4 ? c.garno4 : c.tolv500;
      const int held = g4 ? 5 : 1;
      // Waiter 7 asks for table 12, held by waiter 3 with 350; for a free
      // table 15, to open it; and for tables outside the memory.
      const struct {
        int table, mode;
        std::int32_t summ;
      } asks[] = {{12, 1, 350}, {12, 0, 350}, {15, 1, 0}, {5, 1, 0}, {50, 1, 0}, {61, 1, 0}};
      for (const auto& a : asks) {
        SCOPED_TRACE("table " + std::to_string(a.table));
        ask(n, 7, a.table, a.mode);
        EXPECT_EQ(station::th, want);
        // A forced "held" status needs a holder other than the one asking, so waiter 7 is told 8,
        // even for table 12, which waiter 3 holds.
        EXPECT_EQ(station::kel, want == held ? 8 : 7);
        // Unlike in automatic mode a sum is always given: the booked 350 even to a stranger, and 0
        // for tables outside the memory.
        EXPECT_EQ(station::summ, a.summ);
      }
      EXPECT_EQ(memory(), before);
    }
  }
}

TEST_F(TableMemory, StartValuesEmptyTheMemory) {
  garno::tisch_add(10, 3, 100);
  garno::tisch_add(50, 4, 200);
  // TOLV 500 opens table 30 even with mode 0, so a table that was opened without a bon is covered
  // too.
  ask(Numbering::Tolv500, 5, 30, 0);
  // Without this the test would also pass if nothing had been booked.
  ASSERT_NE(memory(), Memory(garno::kTableCount));
  app::start_values();
  EXPECT_EQ(memory(), Memory(garno::kTableCount));
}

}  // namespace
