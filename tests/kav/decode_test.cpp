#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kav_screen.h"
#include "serial/link.h"
#include "serial/uart.h"
#include "station/automode.h"
#include "station/state.h"
#include "tests/support/bytes.h"
#include "tests/support/heard.h"
#include "tests/support/line.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;
using linebytes::show, linebytes::xor_check;

// A record followed by its check character, or by the byte given.
std::string rec(const std::string& r) { return r + char(xor_check(r)); }
std::string rec(const std::string& r, int check) { return r + char(check); }

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The line as the station has its exchange after a record of its own: the
// send monitor, the KAV family.
void after_own_record() {
  serial::protokoll = 3;
  serial::tx = 1;
  serial::rx = 0;
}

// Fields that an earlier message left; a record overwrites those it reads.
void earlier_fields() { station::kel = station::tisch = station::plu = station::stk = 42; }

struct ReceiveCase {
  std::string in;      // what the other side sends at once
  std::string answer;  // what the station sends back
  std::string line;    // the line in the message window, "" none
  std::int16_t mode = 0;
  void (*before)() = nullptr;
};

const ReceiveCase kReceiveCases[] = {
    {rec("@01203", 0x70), "R", "KAV: Tisch anlegen  Tisch  12, Kel  3"},
    {rec("@01200", 0x73), "R", "KAV: Tisch l\224schen  Tisch  12        "},
    {rec("A007", 0x76), "R", "KAV: Kellner freigabe  Kel   7"},
    {rec("A007", 0x41), "F", "KAV: Kellner freigabe  Kel   7 FEHLER Chk (76)"},
    {rec("B012"), "R", "KAV: Kellner sperren   Kel  12"},
    {rec("C999"), "R", "KAV: Kellner l\224schen   Kel 999"},
    {rec("T0070121", 0x61), "R", "KAV: Tisch anlegen  Kel   7 Tisch  12"},
    {rec("T0070120"), "R", "KAV: Tisch l\224schen  Kel   7 Tisch  12"},
    {rec("W0070", 0x50), "R", "KAV: Kellner sperren   Kel   7"},
    {rec("W0071"), "R", "KAV: Kellner freigabe  Kel   7"},
    {rec("K00030025", 0x4F), "R", "KAV: Credit aufz\204hlen Stk:    3 PLU   25", 0},
    {rec("K0025", 0x4C), "R", "KAV: Credit aufz\204hlen  PLU   25", 1},
    // The length of "K" is the credit mode's: in mode 4 the quantity is read
    // as the article and the next digit as the check character.
    {rec("K00030025", 0x4F), "F", "KAV: Credit aufz\204hlen  PLU    3 FEHLER Chk (48)", 4},
    {rec("S0025"), "R", "KAV: Credit storno     PLU   25"},
    {rec("Q012025", 0x55), "R", "KAV: AutoCredit aufz\204hlen  Kel  12, PLU  25"},
    {rec("q012025"), "R", "KAV: AutoCredit storno     Kel  12, PLU  25"},
    // A table record with a four-digit table, as this side sends one: five
    // characters are read and the sixth taken for the check.
    {rec("@1000001"), "F", "KAV: Tisch l\224schen  Tisch 100         FEHLER Chk (71)"},
    // Fields from the first character that is not a digit keep their values.
    {rec("Bx12"), "R", "KAV: Kellner sperren   Kel  42"},
    {rec("@12x45"), "R", "KAV: Tisch anlegen  Tisch  12, Kel 42"},
    {rec("T007012x"), "R", "KAV: Tisch l\224schen  Kel   7 Tisch  12"},
    // A poll is answered with waiter, article and table and a check, silently.
    {"E", std::string("010001000") + char(0x30), ""},
    {"E", rec("1231234056"), "", 0,
     [] {
       station::kelact = 123;
       station::pluact = 1234;
       station::tisact = 56;
     }},
    // Answers and strangers are only taken.
    {"R", "", ""},
    {"F", "", ""},
    {"f", "", ""},
    {"\x05", "", ""},
    // In the automatic mode any character releases the next poll at once.
    {"R", "E", "", 0, [] { station::switch_auto(3); }},
    {rec("A007", 0x76), "RE", "KAV: Kellner freigabe  Kel   7", 0, [] { station::switch_auto(3); }},
    // What is in the ring behind a record is dropped with it.
    {rec("A007", 0x76) + rec("B007"), "R", "KAV: Kellner freigabe  Kel   7"},
};

void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << show(c.in); }

class KavReceive : public Station, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(KavReceive, RecordIsAnsweredAndShown) {
  const ReceiveCase& c = GetParam();
  after_own_record();
  earlier_fields();
  station::t600mode = c.mode;
  if (c.before) c.before();
  eventtest::Recorder heard;
  auto looked_at = [&] {
    EXPECT_EQ(show(hl.peer(2).sent_text()), show(c.answer));
    using platform::events::Kind;
    // What was shown is told once; the record with whether its check was right.
    const auto told = heard.texts(Kind::kMessage);
    EXPECT_EQ(told, c.line.empty() ? std::vector<std::string>{}
                                   : std::vector<std::string>{trimmed(c.line)});
    std::vector<const eventtest::Heard*> received;
    for (const eventtest::Heard& h : heard.events) {
      if (h.kind == Kind::kRecordReceived) received.push_back(&h);
    }
    if (c.in == "\x05") {
      EXPECT_TRUE(received.empty());
    } else {
      ASSERT_EQ(received.size(), 1u);
      const bool refused = c.answer[0] == 'F';
      EXPECT_EQ(c.in.rfind(received[0]->text, 0), 0u) << received[0]->text;
      EXPECT_EQ(received[0]->code, refused ? 1 : 0);
      EXPECT_EQ(received[0]->meaning.find("wrong check") != std::string::npos, refused)
          << received[0]->meaning;
    }
    const auto lines = kavtest::rows(hl, console::kMessageWindow);
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], trimmed(c.line));
    }
    EXPECT_EQ(serial::testuart(), 0);
  };
  run({{{}, [&] { hl.peer(2).send(c.in); }}, {{}, looked_at}});
}

INSTANTIATE_TEST_SUITE_P(Records, KavReceive, ::testing::ValuesIn(kReceiveCases));

class KavDecode : public Station {};

TEST_F(KavDecode, DroppedRecordNeverShowsInTheMonitor) {
  after_own_record();
  auto looked_at = [&] {
    // The check 0x76 is 'v', shown in hexadecimal; nothing of "B007".
    EXPECT_EQ(kavtest::rows(hl, console::kSendWindow), std::vector<std::string>{"A007 76R"});
  };
  run({{{}, [&] { hl.peer(2).send(rec("A007", 0x76) + rec("B007")); }}, {{}, looked_at}});
}

struct CutCase {
  std::string in;  // the record so far; then a key is pressed
  std::string line;
};

// Each character that does not come counts 0xFFFE in the check; a record
// cut short is wrong even where its check comes to what a missing check
// character reads as.
const CutCase kCutCases[] = {
    {"A00", "KAV: Kellner freigabe  Kel   0 FEHLER Chk (ffbf)"},
    {"A007", "KAV: Kellner freigabe  Kel   7 FEHLER Chk (76)"},
    {"W00", "KAV: Kellner sperren   Kel   0 FEHLER Chk (57)"},
    // 'A' ^ '0' ^ 'q' is 0; one character missing makes the check 0xFFFE.
    {"A0q", "KAV: Kellner freigabe  Kel   0 FEHLER Chk (fffe)"},
};

TEST_F(KavDecode, KeyEndsTheWaitsOfARecordAndIsLeftForTheMenu) {
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(c.in);
    app::menue_init();
    hl.peer(2).clear_sent();
    console::win_clear(console::kMessageWindow);
    after_own_record();
    earlier_fields();
    run({{{}, [&] { hl.peer(2).send(c.in); }},
         // The station now waits for the rest of the record.
         {{},
          [&] {
            EXPECT_TRUE(hl.peer(2).sent().empty());
            hl.key(kDown);
          }},
         {{}, [&] {
            EXPECT_EQ(hl.peer(2).sent_text(), "F");
            const auto lines = kavtest::rows(hl, console::kMessageWindow);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.line);
            // Missing characters are stored as 0xFE.
            const std::string got(station::rbuff);
            ASSERT_GE(got.size(), c.in.size());
            EXPECT_EQ(got.substr(0, c.in.size()), c.in);
            for (std::size_t i = c.in.size(); i < got.size(); ++i)
              EXPECT_EQ(static_cast<unsigned char>(got[i]), 0xFE) << i;
            EXPECT_EQ(active().a, 1) << "Down moved the highlight";
          }}});
  }
}

TEST_F(KavDecode, AutomaticPollRunsByItselfBetweenRecords) {
  // Right on the poll line switches the automatic poll on; after the
  // interval the first poll goes out, and every record the other side sends
  // is answered and followed at once by the next poll.
  linetest::Script device(hl, {{"E", rec("A007", 0x76)},
                               {"RE", rec("K00030025", 0x4F)},
                               {"RE", rec("W0070", 0x51)},
                               {"FE", ""}});
  run({{kavtest::to_kav(kavtest::kPollLine, {kRight}), [&] { hl.advance_time(2); }},
       {{},
        [&] {
          EXPECT_TRUE(device.finished());
          EXPECT_EQ(show(device.sent()), show(device.expected()));
          const auto lines = kavtest::rows(hl, console::kMessageWindow);
          ASSERT_EQ(lines.size(), 3u);
          EXPECT_EQ(lines[0], "KAV: Kellner freigabe  Kel   7");
          EXPECT_EQ(lines[1], "KAV: Credit aufz\204hlen Stk:    3 PLU   25");
          EXPECT_EQ(lines[2], "KAV: Kellner sperren   Kel   7 FEHLER Chk (50)");
          EXPECT_EQ(serial::rx, 1);
          EXPECT_EQ(serial::tx, 0);
        }},
       {{kLeft}, [&] { EXPECT_EQ(station::anfrmode, 0); }}});
}

}  // namespace
