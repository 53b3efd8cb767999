// The TOLV 500 terminal's schedule and checks, and what both terminals make
// of the station's TOLV texts.
#include "sim/tolv.h"

#include <gtest/gtest.h>

#include "station_side.h"

namespace sim {
namespace {

using simtest::ACK0;
using simtest::ACK1;
using simtest::Notes;
using simtest::StationSide;

TEST(Tolv500, SendsItsMessagesAndChecksEachAnswer) {
  Notes notes;
  Tolv500 terminal(notes.log, Timing{}, 1, 0);
  StationSide st(terminal);
  struct Turn {
    const char* sent;    // by the terminal
    const char* answer;  // the station's
    bool as_expected;
  };
  const Turn turns[] = {
      {"5540123CC900070C00", "923C5540CA06070500000000", true},  // opened
      {"5540123CB50007020103000C00", "923C554005", true},        // booked 3 x PLU 258
      {"5540123CC900070C00", "923C5540CA0607002C010000", true},  // 3,00 on it
      // Held by waiter 7; the sum is the one the station worked with last.
      {"5540123CC900080C00", "923C5540CA0607012C010000", true},
      {"5540123CB500071100FFFF0C00", "923C554005", true},         // a quantity of -1
      {"5540123CC900070C00", "923C5540CA060700C8000000", true},   // 2,00 left
      {"5540123CC900070500", "923C5540CA060702C8000000", true},   // too small
      {"5540123CC900073700", "923C5540CA060702C8000000", false},  // locked, not too small
      {"5540123CC900074600", "923C5540CA060703C8000000", true},   // too large
      {"5540123CC900070C00", "923C5540CA060700C8000000", true},   // round again
  };
  for (const Turn& t : turns) {
    EXPECT_EQ(st.take(1100), t.sent);
    notes.lines.clear();
    EXPECT_EQ(st.call(t.answer), ACK0 + ACK1);
    EXPECT_EQ(notes.has("answer as expected"), t.as_expected) << t.sent;
    EXPECT_EQ(notes.has("answer differs"), !t.as_expected) << t.sent;
  }
}

TEST(Tolv500, ANewTurnWaitsForTheLastAnswer) {
  Notes notes;
  Tolv500 terminal(notes.log, Timing{}, 1, 0);
  StationSide st(terminal);
  EXPECT_EQ(st.take(1100), "5540123CC900070C00");
  EXPECT_EQ(st.take(2000), "(no bid)");
  st.wait(1200);
  EXPECT_TRUE(notes.has("no answer from the station"));
  // The first request was never answered: the booking comes next.
  EXPECT_EQ(st.take(1100), "5540123CB50007020103000C00");
}

TEST(Tolv600, TakesCreditsAndClearsWithTheBlockAcknowledgement) {
  Notes notes;
  Tolv600 terminal(notes.log, Timing{});
  StationSide st(terminal);
  for (const char* text : {"55405540DE060702010300", "55405540940180"}) {
    EXPECT_EQ(st.call(text), ACK0 + ACK1);
    EXPECT_EQ(st.wait(500), "");
  }
  EXPECT_TRUE(
      notes.has("<- 55405540DE060702010300  credit count-up: waiter 7, PLU 258, quantity 3"));
  EXPECT_TRUE(notes.has("<- 55405540940180  clear the month's totals"));
}

}  // namespace
}  // namespace sim
