/*
 * Runs the two block transfer routines, serial::tx_lsv2 and serial::rx_lsv2, against a scripted
 * peer. A Step gives the bytes the station must send, the peer's answer and sometimes a key
 * pressed instead of more answer; Script plays the steps and collects what was really sent. Each
 * test sets up the script before the call, since the call runs the whole exchange, and afterwards
 * compares the result code with the bytes on the wire, the reported events and waits, the flags
 * left behind or the monitor windows. Two tables cover the result codes, and single tests cover
 * line changes, buffer limits and the screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/heard.h"
#include "tests/support/line.h"

namespace {

using namespace linetest;

// Must not be 0, because 0 in a step or in key_first means that no key is pressed.
constexpr int kKey = 'k';

std::vector<Step> repeat(const Step& s, int n) { return std::vector<Step>(n, s); }
// Takes the first list by value, so a shared script such as kAcked0018 can be extended without
// being changed.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---------------------------------------------------------------- sender

struct TxCase {
  const char* what;
  std::string text;
  std::string stale;  // already waiting in the ring when the call starts
  std::vector<Step> steps;
  int result;
  // serial::tx after the call. It stays 1 in the two cases that end between the DLE and the '1' of
  // the block's acknowledgement.
  int tx_after;
};
// GoogleTest finds this by argument lookup and prints the case's words when a test fails, instead
// of the raw bytes of the struct.
void PrintTo(const TxCase& c, std::ostream* os) { *os << c.what; }

// The check character is the XOR of the text and the ETX, without the STX: 30^30^31^38^03 = 0A.
// The literals are joined at run time because "\x02" directly followed by digits would be read as
// one hex escape.
const std::string kBlock0018 = std::string("\x02") + "0018" + "\x03\x0A";
const std::vector<Step> kAcked0018 = {{kEnq, kAck0}, {kBlock0018, kAck1}, {kEot, ""}};

// Result 0 is an acknowledged block, 2 a NAK to the sixth bid or to the block, 3 any other
// failure. Six ENQs are the limit, and the answer to the sixth no longer leads to a block: four
// NAKs and then DLE 0 still send it, five NAKs and then DLE 0 give 3. Some wrong answers, such as
// 'X', cause another bid, while ENQ, 00 and FE end the call at once. An empty text has the ETX
// itself, 03, as its check character.
const TxCase kTxCases[] = {
    {"block acknowledged", "0018", "", kAcked0018, 0, 0},
    {"check character 05",
     "0005130001",
     "",
     {{kEnq, kAck0}, {std::string("\x02") + "0005130001" + "\x03\x05", kAck1}, {kEot, ""}},
     0,
     0},
    {"empty text", "", "", {{kEnq, kAck0}, {"\x02\x03\x03", kAck1}, {kEot, ""}}, 0, 0},
    {"text with high characters",
     "\xE1z",
     "",
     {{kEnq, kAck0}, {block("\xE1z"), kAck1}, {kEot, ""}},
     0,
     0},
    {"stale characters are flushed first", "0018", "\x05\x15", kAcked0018, 0, 0},
    {"four NAKs then DLE 0: block after five ENQs", "0018", "",
     repeat({kEnq, kNak}, 4) + kAcked0018, 0, 0},
    {"any other answer bids again", "0018", "",
     std::vector<Step>{{kEnq, "X"}, {kEnq, "\x01"}} + kAcked0018, 0, 0},
    {"five NAKs then DLE 0: gives up after six ENQs", "0018", "",
     repeat({kEnq, kNak}, 5) + std::vector<Step>{{kEnq, kAck0}}, 3, 0},
    {"six NAKs", "0018", "", repeat({kEnq, kNak}, 6), 2, 0},
    {"five NAKs then something else", "0018", "",
     repeat({kEnq, kNak}, 5) + std::vector<Step>{{kEnq, "?"}}, 3, 0},
    {"ENQ answered by ENQ", "0018", "", {{kEnq, kEnq}}, 3, 0},
    {"ENQ answered by 00", "0018", "", {{kEnq, std::string(1, '\0')}}, 3, 0},
    {"ENQ answered by FE", "0018", "", {{kEnq, "\xFE"}}, 3, 0},
    {"no 0 after DLE",
     "0018",
     "",
     {{kEnq,
       "\x10"
       "1"}},
     3,
     0},
    {"NAK after the block: EOT, no second block",
     "0018",
     "",
     {{kEnq, kAck0}, {kBlock0018, kNak}, {kEot, ""}},
     2,
     0},
    {"no 1 after DLE: tx stays set",
     "0018",
     "",
     {{kEnq, kAck0},
      {kBlock0018,
       "\x10"
       "0"}},
     3,
     1},
    {"unexpected answer to the block", "0018", "", {{kEnq, kAck0}, {kBlock0018, "A"}}, 3, 0},
    {"key while waiting for the bid answer", "0018", "", {{kEnq, "", kKey}}, 3, 0},
    {"key while waiting for 0", "0018", "", {{kEnq, "\x10", kKey}}, 3, 0},
    {"key while waiting for the acknowledgement",
     "0018",
     "",
     {{kEnq, kAck0}, {kBlock0018, "", kKey}},
     3,
     0},
    {"key while waiting for 1", "0018", "", {{kEnq, kAck0}, {kBlock0018, "\x10", kKey}}, 3, 1},
};

// What the result is told as, for the cases whose words matter most.
const std::map<std::string, std::string> kTxMeanings = {
    {"block acknowledged", "acknowledged"},
    {"five NAKs then DLE 0: gives up after six ENQs", "gave up after six bids"},
    {"six NAKs", "NAK to the sixth bid"},
    {"ENQ answered by ENQ", "ENQ answered to the bid"},
    {"NAK after the block: EOT, no second block", "NAK to the block"},
    {"no 1 after DLE: tx stays set", "no '1' after the DLE to the block"},
    {"key while waiting for the bid answer", "a key ended the wait for the answer to the bid"},
    {"key while waiting for the acknowledgement", "a key ended the wait for DLE '1'"},
};

// Line is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class Sender : public Line, public ::testing::WithParamInterface<TxCase> {};

TEST_P(Sender, Exchange) {
  const TxCase& c = GetParam();
  if (!c.stale.empty()) {
    // Delivered into the ring before the call. These are an ENQ and a NAK: taken as answers to the
    // first bid they would change the exchange, so the ordinary script only fits if the call drops
    // them first.
    peer().send(c.stale);
    deliver();
    // Makes sure there is something to flush; with an empty ring the case would prove nothing.
    ASSERT_NE(serial::testuart(), 0);
  }
  Script script(hl, c.steps);
  serial::chkflg = 1;
  // Begins to listen just before the call, so the single event counted below is the one of this
  // exchange.
  eventtest::Recorder heard;
  const std::int16_t result = serial::tx_lsv2(c.text.c_str());
  EXPECT_EQ(result, c.result);
  // One report per exchange, with the text and the result it returned.
  ASSERT_EQ(heard.events.size(), 1u);
  const eventtest::Heard& e = heard.events[0];
  EXPECT_EQ(e.kind, platform::events::Kind::kLsv2Sent);
  EXPECT_EQ(e.port, 2);
  EXPECT_EQ(e.text, c.text);
  EXPECT_EQ(e.code, c.result);
  EXPECT_FALSE(e.meaning.empty());
  // The map is searched by the case's words, which must match exactly. Cases not listed there are
  // held only to having some meaning.
  if (auto m = kTxMeanings.find(c.what); m != kTxMeanings.end()) {
    EXPECT_EQ(e.meaning, m->second);
  }
  EXPECT_EQ(show(script.sent()), show(script.expected()));
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(serial::tx, c.tx_after);
  EXPECT_EQ(serial::protokoll, 1);
  // Looks at the last step alone, which is where the table puts its keys: a key ends the exchange,
  // so no step can follow it.
  const bool key_step = !c.steps.empty() && c.steps.back().key != 0;
  if (key_step) {
    EXPECT_EQ(console::getfkey(), kKey) << "the key stays for the menu";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Sender, ::testing::ValuesIn(kTxCases),
                         [](const ::testing::TestParamInfo<TxCase>& info) {
                           // GoogleTest does not allow the blanks and punctuation of `what` in a
                           // test name, so the index stands in for it and shifts when a case is
                           // inserted.
                           return "case" + std::to_string(info.index);
                         });

// -------------------------------------------------------------- receiver

struct RxCase {
  const char* what;
  std::string opening;  // sent by the peer before the call
  int key_first;        // a key already waiting when the call starts
  std::vector<Step> steps;
  int result;
  // No value means that no text is expected in the buffer; an empty string means that an empty
  // text was received and stored.
  std::optional<std::string> stored;
  // Whether serial::rx is still set after the call. In the table this goes with result 5, where
  // the check character was wrong or did not come.
  bool rx_kept;
};
void PrintTo(const RxCase& c, std::ostream* os) { *os << c.what; }

// The peer opens here, so a step starts with the station's answer. The result tells how far the
// exchange got: 8 no ENQ, 7 no STX, 4 the text broke off, 5 no right check character, 6 no EOT, 0
// complete. With 6 the text is stored all the same, because it was already acknowledged with DLE
// 1. Allowed characters reach up to 7F; 80 and control characters end the text. A NAK in place of
// the STX is answered with EOT, another character with nothing.
const RxCase kRxCases[] = {
    {"block received", kEnq, 0, {{kAck0, block("0018")}, {kAck1, kEot}}, 0, "0018", false},
    {"check character 05",
     kEnq,
     0,
     {{kAck0, std::string("\x02") + "0005130001" + "\x03\x05"}, {kAck1, kEot}},
     0,
     "0005130001",
     false},
    {"empty text", kEnq, 0, {{kAck0, "\x02\x03\x03"}, {kAck1, kEot}}, 0, "", false},
    {"7F accepted", kEnq, 0, {{kAck0, block(" A\x7F~")}, {kAck1, kEot}}, 0, " A\x7F~", false},
    {"characters before the ENQ and a repeated bid are dropped",
     "AB\x15"
     "\x05\x05\x05",
     0,
     {{kAck0, block("12")}, {kAck1, kEot}},
     0,
     "12",
     false},
    {"80 refused",
     kEnq,
     0,
     {{kAck0, block("A\x80"
                    "B")}},
     4,
     std::nullopt,
     false},
    {"control character refused",
     kEnq,
     0,
     {{kAck0, block("A\x01"
                    "B")}},
     4,
     std::nullopt,
     false},
    {"DLE inside the text refused",
     kEnq,
     0,
     {{kAck0, block("A\x10"
                    "B")}},
     4,
     std::nullopt,
     false},
    {"NAK instead of STX", kEnq, 0, {{kAck0, kNak}, {kEot, ""}}, 7, std::nullopt, false},
    {"something else instead of STX", kEnq, 0, {{kAck0, "A"}}, 7, std::nullopt, false},
    {"wrong check character",
     kEnq,
     0,
     {{kAck0, std::string("\x02") + "0018\x03\x0B"}},
     5,
     std::nullopt,
     true},
    {"no EOT after DLE 1", kEnq, 0, {{kAck0, block("0018")}, {kAck1, kEnq}}, 6, "0018", false},
    {"key while waiting for ENQ", "", kKey, {}, 8, std::nullopt, false},
    {"key while waiting for ENQ after other characters", "xy", kKey, {}, 8, std::nullopt, false},
    {"key while waiting for STX", kEnq, 0, {{kAck0, "", kKey}}, 7, std::nullopt, false},
    {"key inside the text",
     kEnq,
     0,
     {{kAck0,
       "\x02"
       "AB",
       kKey}},
     4,
     std::nullopt,
     false},
    {"key while waiting for the check character",
     kEnq,
     0,
     {{kAck0,
       "\x02"
       "AB\x03",
       kKey}},
     5,
     std::nullopt,
     true},
    {"key while waiting for EOT",
     kEnq,
     0,
     {{kAck0, block("0018")}, {kAck1, "", kKey}},
     6,
     "0018",
     false},
};

// One code can have several reasons: a refused character and a key inside the text both give 4,
// and only the meaning tells them apart.
const std::map<std::string, std::string> kRxMeanings = {
    {"block received", "received"},
    {"80 refused", "character not allowed in the text"},
    {"NAK instead of STX", "NAK instead of STX"},
    {"wrong check character", "wrong check received"},
    {"no EOT after DLE 1", "no EOT after DLE '1'"},
    {"key while waiting for ENQ", "a key ended the wait for ENQ"},
    {"key inside the text", "a key ended the text"},
};

class Receiver : public Line, public ::testing::WithParamInterface<RxCase> {};

TEST_P(Receiver, Exchange) {
  const RxCase& c = GetParam();
  Script script(hl, c.steps);
  // Sent after the script is in place, so that the station's first answer, DLE 0, already meets
  // its step.
  peer().send(c.opening);
  // The key waits before the call starts. In the case with "xy" the two characters are there as
  // well, and the result is still 8.
  if (c.key_first) hl.key(c.key_first);
  deliver();
  serial::chkflg = 1;
  char buf[64];
  // Filled with '#' so that the comparison below depends on the terminator the call writes, not on
  // a zero that happened to be there.
  std::memset(buf, '#', sizeof buf);
  eventtest::Recorder heard;
  const std::int16_t result = serial::rx_lsv2(buf, sizeof buf);
  EXPECT_EQ(result, c.result);
  ASSERT_EQ(heard.events.size(), 1u);
  const eventtest::Heard& e = heard.events[0];
  EXPECT_EQ(e.kind, platform::events::Kind::kLsv2Received);
  EXPECT_EQ(e.code, c.result);
  EXPECT_FALSE(e.meaning.empty());
  // The text where it came whole, even with a wrong check.
  if (c.stored) {
    EXPECT_EQ(e.text, *c.stored);
  } else if (c.result == 5) {
    // The text had come whole before the check failed, so the event carries it although the call
    // did not succeed.
    EXPECT_NE(e.text, "");
  } else {
    EXPECT_EQ(e.text, "");
  }
  if (auto m = kRxMeanings.find(c.what); m != kRxMeanings.end()) {
    EXPECT_EQ(e.meaning, m->second);
  }
  EXPECT_EQ(show(script.sent()), show(script.expected()));
  EXPECT_TRUE(script.finished());
  if (c.stored) {
    EXPECT_EQ(show(buf), show(*c.stored));
  }
  // A flag left set is expected here, not merely tolerated: both directions are checked.
  if (c.rx_kept) {
    EXPECT_NE(serial::rx, 0);
  } else {
    EXPECT_EQ(serial::rx, 0);
  }
  EXPECT_EQ(serial::protokoll, 1);
  if (c.key_first || (!c.steps.empty() && c.steps.back().key)) {
    EXPECT_EQ(console::getfkey(), kKey) << "the key stays for the menu";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Receiver, ::testing::ValuesIn(kRxCases),
                         [](const ::testing::TestParamInfo<RxCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

class Lsv2 : public Line {};

// What the routines wait for is told as each wait begins, for the status row.
TEST_F(Lsv2, WaitsAreToldAsTheyBegin) {
  {
    // Six NAKs run through all the bids, so each number of the count is told once.
    Script script(hl, repeat({kEnq, kNak}, 6));
    eventtest::Recorder heard;
    EXPECT_EQ(serial::tx_lsv2("0018"), 2);
    EXPECT_EQ(heard.waits,
              (std::vector<std::string>{"Antwort auf ENQ 1 von 6", "Antwort auf ENQ 2 von 6",
                                        "Antwort auf ENQ 3 von 6", "Antwort auf ENQ 4 von 6",
                                        "Antwort auf ENQ 5 von 6", "Antwort auf ENQ 6 von 6"}));
  }
  {
    Script script(hl, kAcked0018);
    eventtest::Recorder heard;
    EXPECT_EQ(serial::tx_lsv2("0018"), 0);
    // The '0' after the first DLE is a wait of its own, while DLE and '1' after the block are told
    // as one. The closing EOT has no answer and so no wait.
    EXPECT_EQ(heard.waits, (std::vector<std::string>{"Antwort auf ENQ 1 von 6", "'0' nach DLE",
                                                     "DLE 1 zum Block"}));
  }
  {
    peer().clear_sent();
    Script script(hl, {{kAck0, block("0018")}, {kAck1, kEot}});
    peer().send(kEnq);
    eventtest::Recorder heard;
    char buf[16];
    EXPECT_EQ(serial::rx_lsv2(buf, sizeof buf), 0);
    // The octal escape is byte 81, the u-umlaut of code page 437. It ends after three digits, so
    // the 'f' can follow directly, which it could not after a hex escape.
    EXPECT_EQ(heard.waits, (std::vector<std::string>{"ENQ", "STX nach DLE 0", "Text bis ETX",
                                                     "Pr\201fzeichen", "EOT nach DLE 1"}));
  }
}

// A line lost, back or ended while an exchange waits ends the wait as a key
// does: the key's result code, the line named as the reason, no key left for
// the menu. A change on another port's line is not this one's.
TEST_F(Lsv2, ALineThatChangesEndsTheWait) {
  using platform::events::LineState;
  struct Change {
    int port;
    LineState what;
  };
  struct Case {
    const char* what;
    bool send;            // tx_lsv2, else rx_lsv2 after `opening`
    std::string opening;  // sent by the peer before the call
    std::vector<Step> steps;
    std::vector<Change> changes;  // one each time the station idles
    int result;
    const char* meaning;
  };
  // The codes are those a key gives at the same place: 3 when sending, 8, 7 and 5 when receiving.
  // A simulated device that ends is told as a lost line. The case with four changes goes through
  // ports 1, 3 and 0 before port 2 ends the wait.
  const Case cases[] = {
      {"sender, bid unanswered", true, "", {{kEnq, ""}}, {{2, LineState::kLost}}, 3, "line lost"},
      {"sender, device back", true, "", {{kEnq, ""}}, {{2, LineState::kBack}}, 3, "line back"},
      {"sender, simulated device ended",
       true,
       "",
       {{kEnq, ""}},
       {{2, LineState::kSimulatorEnded}},
       3,
       "line lost"},
      {"sender, other ports' lines",
       true,
       "",
       {{kEnq, ""}},
       {{1, LineState::kLost}, {3, LineState::kBack}, {0, LineState::kLost}, {2, LineState::kBack}},
       3,
       "line back"},
      {"sender, block unacknowledged",
       true,
       "",
       {{kEnq, kAck0}, {kBlock0018, ""}},
       {{2, LineState::kLost}},
       3,
       "line lost"},
      {"receiver, waiting for ENQ",
       false,
       "",
       {},
       {{4, LineState::kBack}, {2, LineState::kLost}},
       8,
       "line lost"},
      {"receiver, waiting for STX",
       false,
       kEnq,
       {{kAck0, ""}},
       {{2, LineState::kLost}},
       7,
       "line lost"},
      {"receiver, waiting for the check character",
       false,
       kEnq,
       {{kAck0,
         "\x02"
         "AB\x03"}},
       {{2, LineState::kBack}},
       5,
       "line back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Bytes left from the case before would otherwise be counted to this one's script.
    peer().clear_sent();
    Script script(hl, c.steps);
    peer().send(c.opening);
    deliver();
    std::size_t next = 0;
    // Hands out one change each time the station has nothing to do, so the change arrives while
    // the routine is really waiting and not before the call.
    hl.on_idle = [&] {
      if (next == c.changes.size()) return false;
      const Change& change = c.changes[next++];
      platform::events::report_line(change.port, "/dev/pts/9", change.what);
      return true;
    };
    eventtest::Recorder heard;
    char buf[16];
    const std::int16_t result = c.send ? serial::tx_lsv2("0018") : serial::rx_lsv2(buf, sizeof buf);
    EXPECT_EQ(result, c.result);
    // A wait ended too early by another port's line would leave changes unused, and `next` would
    // be short of the size.
    EXPECT_EQ(next, c.changes.size()) << "ended only by its own line";
    EXPECT_EQ(show(script.sent()), show(script.expected()));
    // Replaces the hook that refers to `next` and `c` of this pass before they go out of scope,
    // and lets the key check below idle without a further change.
    hl.on_idle = [] { return true; };
    EXPECT_EQ(console::fkbhit(), 0) << "no key for the menu";
    hl.on_idle = nullptr;
    // The recorder hears the line reports made by the hook too, so the exchange's own report is
    // the first event of another kind.
    const auto exchange = std::find_if(heard.events.begin(), heard.events.end(), [](const auto& e) {
      return e.kind != platform::events::Kind::kLine;
    });
    ASSERT_NE(exchange, heard.events.end());
    EXPECT_EQ(exchange->code, c.result);
    EXPECT_EQ(exchange->meaning, c.meaning);
  }
  // The next exchange that fails on its own says its own reason.
  Script script(hl, {{kEnq, kEnq}});
  eventtest::Recorder heard;
  EXPECT_EQ(serial::tx_lsv2("0018"), 3);
  ASSERT_EQ(heard.events.size(), 1u);
  // Would say "line back" if the reason of the last case in the table were carried over.
  EXPECT_EQ(heard.events[0].meaning, "ENQ answered to the bid");
}

// Without a buffer the text is still checked and acknowledged: a good block gives 0 and the full
// answers, one with check 0B in place of 0A gives 5.
TEST_F(Lsv2, NullBufferChecksAndAnswersButStoresNothing) {
  Script script(hl, {{kAck0, block("0018")}, {kAck1, kEot}});
  peer().send(kEnq);
  EXPECT_EQ(serial::rx_lsv2(nullptr, 0), 0);
  EXPECT_EQ(show(script.sent()), show(script.expected()));

  // a bad check character is still found
  Script bad(hl, {{kAck0, std::string("\x02") + "0018\x03\x0B"}});
  peer().clear_sent();
  peer().send(kEnq);
  EXPECT_EQ(serial::rx_lsv2(nullptr, 0), 5);
  EXPECT_EQ(show(bad.sent()), show(bad.expected()));
}

TEST_F(Lsv2, TextLongerThanTheBufferFailsWithoutWritingPastIt) {
  constexpr std::size_t kSize = 8;
  struct Case {
    std::string text;
    int result;
  };
  // The size includes the terminator: seven characters fill the 8 bytes, eight would need a ninth
  // and give 4, as does a text far longer than the buffer.
  const Case cases[] = {{"1234567", 0}, {"12345678", 4}, {std::string(300, 'x'), 4}};
  for (const Case& c : cases) {
    // The 32 bytes behind the size given to the call are real memory of the test, so a write past
    // the end shows as a missing '#' instead of striking something else.
    std::array<char, kSize + 32> mem;
    mem.fill('#');
    peer().clear_sent();
    std::vector<Step> steps = {{kAck0, block(c.text)}};
    // DLE 1 is expected only for the text that fits; one that is too long must not be
    // acknowledged.
    if (c.result == 0) steps.push_back({kAck1, kEot});
    Script script(hl, steps);
    peer().send(kEnq);
    EXPECT_EQ(serial::rx_lsv2(mem.data(), kSize), c.result) << c.text.size();
    EXPECT_EQ(show(script.sent()), show(script.expected())) << c.text.size();
    for (std::size_t i = kSize; i < mem.size(); ++i) {
      ASSERT_EQ(mem[i], '#') << "written past the buffer at " << i;
    }
    if (c.result == 0) {
      EXPECT_STREQ(mem.data(), c.text.c_str());
    }
    EXPECT_EQ(serial::rx, 0);
    // A call that stops inside the text can leave the rest of the block in the ring; the next pass
    // has to start without it.
    serial::flush_ring();
  }
}

TEST_F(Lsv2, ReceiveMonitorShowsTheWholeExchange) {
  Script script(hl, {{kAck0, std::string("\x02") + "0005130001" + "\x03\x05"}, {kAck1, kEot}});
  peer().send(kEnq);
  // The null buffer shows that the monitor does not depend on the text being stored.
  ASSERT_EQ(serial::rx_lsv2(nullptr, 0), 0);
  const std::string line = "ENQ DLE 0 STX 0005130001 ETX  05 DLE 1 EOT";
  EXPECT_EQ(wline(0, 2), "");
  EXPECT_EQ(wline(0, 3), line);
  // One hex digit per column, blanks included: control characters from the peer and the check in
  // 2, the text and the station's DLE answers in F.
  EXPECT_EQ(wcolours(0, 1, 3, static_cast<int>(line.size())),
            "222FFFFFF22222FFFFFFFFFF22222222FFFFFF2222");
  EXPECT_TRUE(window_blank(1));
  EXPECT_TRUE(window_blank(2));
}

TEST_F(Lsv2, SendMonitorShowsTheWholeExchange) {
  Script script(hl, kAcked0018);
  ASSERT_EQ(serial::tx_lsv2("0018"), 0);
  const std::string line = "ENQ DLE 0 STX 0018 ETX  0A DLE 1 EOT";
  EXPECT_EQ(wline(1, 3), line);
  // In the send monitor the control characters are in 5 and the text and the peer's DLE answers in
  // F, but the check character has a colour of its own, 4.
  EXPECT_EQ(wcolours(1, 1, 3, static_cast<int>(line.size())),
            "555FFFFFF55555FFFF55555444FFFFFF5555");
  EXPECT_TRUE(window_blank(0));
  EXPECT_TRUE(window_blank(2));
}

TEST_F(Lsv2, NakToTheBlockShowsARedEot) {
  Script script(hl, {{kEnq, kAck0}, {kBlock0018, kNak}, {kEot, ""}});
  ASSERT_EQ(serial::tx_lsv2("0018"), 2);
  const std::string line = "ENQ DLE 0 STX 0018 ETX  0A 15 04";
  EXPECT_EQ(wline(1, 3), line);
  // From column 24 come three groups of a blank and two hex digits: the check 0A in 4, the NAK 15
  // in 5 and the EOT 04 in 4. After a NAK both are shown as hex, where a good exchange ends with
  // the word EOT.
  EXPECT_EQ(wcolours(1, 24, 3, 9), "444555444");
}

// The second exchange must leave the first line as it was and begin on row 4.
TEST_F(Lsv2, SuccessiveExchangesStartNewMonitorLines) {
  Script script(hl, kAcked0018 + kAcked0018);
  ASSERT_EQ(serial::tx_lsv2("0018"), 0);
  ASSERT_EQ(serial::tx_lsv2("0018"), 0);
  EXPECT_EQ(wline(1, 3), "ENQ DLE 0 STX 0018 ETX  0A DLE 1 EOT");
  EXPECT_EQ(wline(1, 4), "ENQ DLE 0 STX 0018 ETX  0A DLE 1 EOT");
}

// A peer that sends its EOT and its next ENQ in one go: on a line the ENQ
// comes a character time later, when the first exchange is over, so the
// second is shown in the receive monitor as well.
TEST_F(Lsv2, BidRightAfterTheEotIsTheNextExchangeInTheReceiveMonitor) {
  hl.pace_lines();
  // One script covers both calls. Its second step answers with EOT and ENQ together, and the third
  // step is already the station's answer to that ENQ.
  Script script(
      hl,
      {{kAck0, block("0019")}, {kAck1, kEot + kEnq}, {kAck0, block("0005130001")}, {kAck1, kEot}});
  peer().send(kEnq);
  char buf[32];
  ASSERT_EQ(serial::rx_lsv2(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "0019");
  ASSERT_EQ(serial::rx_lsv2(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "0005130001");
  EXPECT_EQ(wline(0, 3), "ENQ DLE 0 STX 0019 ETX  0B DLE 1 EOT");
  EXPECT_EQ(wline(0, 4), "ENQ DLE 0 STX 0005130001 ETX  05 DLE 1 EOT");
  // An ENQ read as part of no exchange would have to show up outside the receive monitor; the
  // third window stays empty.
  EXPECT_TRUE(window_blank(2));
  EXPECT_TRUE(script.finished());
}

}  // namespace
