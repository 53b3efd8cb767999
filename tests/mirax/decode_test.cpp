#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/windows.h"
#include "serial/link.h"
#include "serial/uart.h"
#include "station/state.h"
#include "tests/support/menu_path.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;
using linetest::Script, linetest::Step;

const int kQuery = menupath::line({"MIRAX neues Protokoll", "BON-Anfragen"});

class MiraxDecoder : public Station {
 protected:
  // The line is MIRAX's after a poll: what comes shows in the receive monitor.
  void after_poll() {
    serial::protokoll = 2;
    serial::rx = 1;
    serial::tx = 0;
  }
  // Line y of the message window without trailing blanks.
  std::string message(int y) const {
    const console::WINCOL& w = console::wind[console::kMessageWindow];
    std::string s = hl.text(w.l, w.t + y - 1, w.r, w.t + y - 1);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  // The lines printed, from the window's second line, where its output starts.
  void expect_messages(const std::vector<std::string>& lines) const {
    EXPECT_EQ(message(1), "");
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(message(int(i) + 2), lines[i]);
    EXPECT_EQ(message(int(lines.size()) + 2), "");
  }
};

const std::string kBon1 = "MIRAX: Bon    Kel.  1, Tisch   5, Plu  123, Stk   2";
const std::string kStorno1 = "MIRAX: Storno Kel.  1, Tisch   5, Plu  123, Stk   2";
const std::string kBon2 = "MIRAX: Bon    Kel.  2, Tisch   6, Plu  124, Stk   1";
// The poll's answer from the start values: waiter 1, table 0, article 1,
// quantity 1, a bon.
const std::string kStartBon = "00100000010010";

struct StreamCase {
  const char* name;
  std::vector<std::string> chunks;  // each sent when the station waits
  std::vector<std::string> lines;   // the message window afterwards
  std::string answers;              // all the station sent
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

const StreamCase kStreams[] = {
    {"Bon", {"00100501230020"}, {kBon1}, "R"},
    {"Storno", {"00100501230021"}, {kStorno1}, "R"},
    {"AnyKindButZeroIsStorno", {"00100501230027"}, {kStorno1}, "R"},
    {"LinesFollowEachOther", {"00100501230020", "00200601240010"}, {kBon1, kBon2}, "RR"},
    {"QuantityZeroIsOverwrittenByTheNextLine", {"00100501230000", "00200601240010"}, {kBon2}, "RR"},
    {"QuantityZeroAlone",
     {"00100501230000"},
     {"MIRAX: Bon    Kel.  1, Tisch   5, Plu  123, Stk   0"},
     "R"},
    {"LoneR", {"R"}, {}, ""},
    {"LoneF", {"F"}, {}, ""},
    {"AnswersInTheMiddleOfTheStream", {"R", "00100501230020", "F"}, {kBon1}, "R"},
    {"TableRecord", {"@005001"}, {}, "R"},
    {"ClearDay", {"CYZ"}, {}, "R"},
    {"CreditRecords", {"K005012", "S005012"}, {}, "RR"},
    {"PollThenCarriageReturn", {"E\r"}, {}, kStartBon},
    {"PollAnsweredWhenTheNextCharacterComes", {"E", "\r"}, {}, kStartBon},
    {"FiveDigitsThenCarriageReturn", {"12345\r"}, {}, "R"},
    {"RecordCollectedAcrossAWait", {"0010050", "1230020"}, {kBon1}, "R"},
    {"CutShortRecordIsNotResumed", {"0010\r00100501230020"}, {kBon1}, "RR"},
    {"TableRecordStopsAtSevenTheRestIsANewRecord", {"@1234001\r"}, {}, "RR"},
    {"CharactersOutsideRecordsAreDropped", {"x\r\nA"}, {}, ""},
    // The ring is emptied after a bon line: the second record came meanwhile.
    {"WhatCameDuringTheDecodingIsDropped", {"0010050123002000200601240010"}, {kBon1}, "R"},
    // A letter where a digit belongs stops the scan: the fields from there
    // on keep the values of the record before.
    {"PollRecordOfFourteenIsShownAndAnswered",
     {"00100501230020", "E0020060124001"},
     {kBon1, kBon1},
     "R" + kStartBon},
    {"LetterYRecordOfFourteen", {"00100501230021", "Y0020060124000"}, {kStorno1, kStorno1}, "RR"},
    {"LetterZRecordFromTheStartValues",
     {"Z9999999999999"},
     {"MIRAX: Bon    Kel.  0, Tisch   0, Plu    0, Stk   0"},
     "R"},
    {"ScanStopsInTheMiddle",
     {"00200601240031", "009009Y0000000"},
     {"MIRAX: Storno Kel.  2, Tisch   6, Plu  124, Stk   3",
      "MIRAX: Storno Kel.  9, Tisch   9, Plu  124, Stk   3"},
     "RR"},
};

class Streams : public MiraxDecoder, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(Streams, LinesAndAnswers) {
  const StreamCase& c = GetParam();
  after_poll();
  std::vector<Step> steps;
  for (const std::string& chunk : c.chunks)
    steps.push_back({{}, [this, chunk] { hl.peer(2).send(chunk); }});
  steps.push_back({{}, [&] {
                     expect_messages(c.lines);
                     EXPECT_EQ(linetest::show(hl.peer(2).sent_text()), linetest::show(c.answers));
                     EXPECT_EQ(serial::testuart(), 0);
                     EXPECT_EQ(console::awind, console::kMenuWindow);
                   }});
  run(steps);
}

INSTANTIATE_TEST_SUITE_P(Mirax, Streams, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MiraxDecoder, BonRecordFieldsAreKept) {
  after_poll();
  run({{{}, [&] { hl.peer(2).send("12345678901230"); }}, {{}, [&] {
                                                            EXPECT_EQ(station::kel, 123);
                                                            EXPECT_EQ(station::tisch, 456);
                                                            EXPECT_EQ(station::plu, 7890);
                                                            EXPECT_EQ(station::stk, 123);
                                                            EXPECT_EQ(station::tl, 0);
                                                            EXPECT_EQ(std::string(station::rbuff),
                                                                      "12345678901230");
                                                          }}});
}

TEST_F(MiraxDecoder, PollIsAnsweredFromTheCurrentParameters) {
  station::kelact = 12;
  station::tisact = 1234;  // more digits than its field: the record grows
  station::pluact = 9876;
  station::stkact = 7;
  after_poll();
  run({{{}, [&] { hl.peer(2).send("E\r"); }},
       {{}, [&] { EXPECT_EQ(hl.peer(2).sent_text(), "012123498760070"); }}});
}

// The wait for the rest of a record idles the machine; a key ends it, the
// record collected so far is answered and the key is left for the menu.
TEST_F(MiraxDecoder, KeyEndsTheWaitForTheRestOfARecord) {
  after_poll();
  run({{{}, [&] { hl.peer(2).send("E"); }},
       {{},
        [&] {
          EXPECT_TRUE(hl.peer(2).sent().empty());  // waiting for more
          EXPECT_EQ(active().a, 0);
          hl.key(kDown);
        }},
       {{}, [&] {
          EXPECT_EQ(hl.peer(2).sent_text(), kStartBon);
          EXPECT_EQ(active().a, 1);  // the Down moved the highlight
        }}});
}

// Switched on, the exchange runs by itself: each bon record is followed by
// "R" and the next poll at once; an answer that is no record leaves the next
// poll to the repeat interval. The clock only moves while the station idles.
TEST_F(MiraxDecoder, AutomaticPollFollowsEachBonRecordAtOnce) {
  std::vector<int> k = menupath::keys_to({"MIRAX neues Protokoll", "BON-Anfragen"});
  k.push_back(kRight);
  for (int key : k) hl.key(key);
  Script com2(hl, {{"E", "00100501230020"}, {"RE", "00200601240011"}, {"RE", "x"}, {"E", ""}});
  int ticks = 0;
  hl.on_idle = [&] {
    if (!com2.finished()) {
      hl.advance_time(1);
      ++ticks;
    } else {
      hl.key(kEsc);
    }
    return true;
  };
  app::menue();
  hl.on_idle = nullptr;
  EXPECT_TRUE(com2.finished());
  EXPECT_EQ(linetest::show(com2.sent()), linetest::show(com2.expected()));
  // Two seconds before the first poll and two after the answer "x"; none
  // between a bon record and the next poll.
  EXPECT_EQ(ticks, 4);
  expect_messages({kBon1, "MIRAX: Storno Kel.  2, Tisch   6, Plu  124, Stk   1"});
  EXPECT_EQ(station::anfrmode, 2);
  EXPECT_EQ(serial::rx, 1);
  EXPECT_EQ(serial::tx, 0);
}

}  // namespace
