// The MIRAX and KAV devices, by the characters the station sends and what
// they answer, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/kav.h"
#include "sim/mirax.h"
#include "sim/text.h"
#include "station_side.h"

namespace sim {
namespace {

using simtest::Notes;
using simtest::StationSide;

struct Exchange {
  const char* in;  // from the station ("" : a second passes)
  // The raw bytes of the device's answer; empty means that it must stay silent.
  std::string out;
};

// Plays the exchanges in order against one device, whose state carries over: which record a poll
// brings depends on the polls and acknowledgements before it.
void run(Device& d, const std::vector<Exchange>& exchanges) {
  StationSide st(d);
  for (std::size_t i = 0; i < exchanges.size(); ++i) {
    const Exchange& e = exchanges[i];
    // Waiting moves the clock on by itself, a millisecond at a time, so the device sees each tick
    // of that second.
    const std::string got = *e.in ? st.send(e.in) : st.wait(1000);
    EXPECT_EQ(shown(got), shown(e.out)) << "exchange " << i << ": " << shown(e.in);
    st.now += 5;
  }
}

// E polls for a record and R acknowledges it. Until the R comes, the next poll brings the same
// record again, as with the storno; once the stock is empty, each poll is answered with F.
TEST(Mirax, PollsRecordsAndAcknowledgements) {
  Notes notes;
  Mirax device(notes.log, Timing{});
  run(device, {
                  {"E", "00100501230020"},
                  {"R", ""},
                  {"@000000", "R"},  // clear-and-open: its first record
                  {"@000001", "R"},  // and its second
                  {"K005012", "R"},
                  {"S005012", "R"},
                  {"CYZ", "R"},
                  {"E", "00200703450010"},
                  {"R", ""},
                  {"E", "00100501230011"},  // the storno
                  {"E", "00100501230011"},  // not acknowledged: the same again
                  {"R", ""},
                  {"E", "00301200770030"},
                  {"R", ""},
                  {"E", "F"},  // the stock is empty
                  {"E", "F"},
                  {"X", ""},  // begins no record
                  {"@00", ""},
                  {"", ""},  // cut short: dropped without an answer
                  {"CYZ", "R"},
                  {"00100501230020", "R"},
              });
  // The record's leading digits 001, 005 and 0123 come out in the note as waiter 1, table 5 and
  // PLU 123.
  EXPECT_TRUE(notes.has("-> 00100501230011  storno: waiter 1, table 5, 1 x PLU 123"));
  EXPECT_TRUE(notes.has("<- @000001  table record: open table 0 for waiter 1"));
  EXPECT_TRUE(notes.has("record cut short, dropped: @00"));
}

// The last character of a record is the exclusive or of those before it: @000001 gives 40 from the
// @ and 01 from the digits, so 41 is answered with R and 40 with F. Unlike the Mirax, this device
// goes on to its next record at a new poll even if the last one was not acknowledged, and an empty
// stock is met with silence.
TEST(Kav, ChecksEachRecordAndAnswersPolls) {
  Notes notes;
  // The last argument is the interval of records sent with a wrong check; 0 spoils none.
  Kav device(notes.log, Timing{}, 0);
  run(device, {
                  {"@000001\x41", "R"},
                  {"@000001\x40", "F"},
                  {"K00030025\x4F", "R"},  // credit mode 0: quantity and article
                  {"K0025\x4C", "R"},      // the other modes: the article alone
                  {"S0025\x54", "R"},
                  {"Q012025\x55", "R"},
                  {"q012025\x75", "R"},
                  {"q012025\x55", "F"},
                  {"010001000\x30", "R"},  // a data record
                  {"E", "@01203\x70"},
                  {"R", ""},
                  {"E", "A007\x76"},
                  {"R", ""},
                  {"E", "T0070121\x61"},
                  {"E", "Q012025\x55"},
                  {"E", "W0070\x50"},
                  {"E", "S0025\x54"},
                  {"E", "@01200\x73"},
                  {"E", "B007\x75"},
                  {"E", ""},  // the stock is empty: no answer
                  {"\x05", ""},
              });
  // The note gives the check received first and the one worked out in brackets.
  EXPECT_TRUE(notes.has("<- @000001  table record: table 0, waiter 1, check 40 wrong (41)"));
  EXPECT_TRUE(notes.has("<- K00030025  credit count-up: quantity 3, PLU 25, check 4F right"));
  EXPECT_TRUE(notes.has("<- K0025  credit count-up: PLU 25, check 4C right"));
  EXPECT_TRUE(notes.has("-> @01203  open table 12 for waiter 3, check 70"));
  EXPECT_TRUE(notes.has("no record left"));
}

// With an interval of 2 the second and fourth records go out spoiled: A007 with 77 in place of 76,
// Q012025 with 54 in place of 55. The device expects F for those and R for the others, and the
// last two polls answer the wrong way round on purpose.
TEST(Kav, EveryNthRecordWithAWrongCheck) {
  Notes notes;
  Kav device(notes.log, Timing{}, 2);
  StationSide st(device);
  struct Poll {
    std::string record;
    const char* answer;
    const char* note;
  };
  const Poll polls[] = {
      {"@01203\x70", "R", "answer as expected"},
      {"A007\x77", "F", "answer as expected"},
      {"T0070121\x61", "F", "answer differs: expected R"},
      {std::string("Q012025\x54"), "R", "answer differs: expected F"},
  };
  for (const Poll& p : polls) {
    // Emptied for each poll, so that a note left by an earlier one cannot satisfy the check below.
    notes.lines.clear();
    EXPECT_EQ(shown(st.send("E")), shown(p.record));
    EXPECT_EQ(st.send(p.answer), "");
    EXPECT_TRUE(notes.has(p.note)) << shown(p.record);
  }
  // The fourth record has had its answer, so this R belongs to nothing; it is noted but not
  // replied to.
  EXPECT_EQ(st.send("R"), "");
  EXPECT_TRUE(notes.has("answer to nothing this device sent"));
}

TEST(Kav, NoAnswerToItsRecordIsNoted) {
  Notes notes;
  Kav device(notes.log, Timing{}, 0);
  StationSide st(device);
  EXPECT_EQ(shown(st.send("E")), shown("@01203\x70"));
  // No byte arrives in this time, so the device must find the lapse from its ticks alone.
  st.wait(1100);
  EXPECT_TRUE(notes.has("no answer to the record"));
}

}  // namespace
}  // namespace sim
