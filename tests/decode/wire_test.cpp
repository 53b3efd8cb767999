// What the bytes of a capture show: each block's handshake as it went, each
// record with its check and answer, in the order their last bytes came.
#include "decode/wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace decode {
namespace {

using capture::Direction;
using platform::events::Kind;

constexpr char STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, DLE = 0x10, NAK = 0x15;

std::string block(const std::string& text, int spoil = 0) {
  char check = ETX;
  for (const char c : text) check ^= c;
  return std::string(1, STX) + text + ETX + static_cast<char>(check ^ spoil);
}

// A run of the station's (">") or the other side's ("<") on COM2.
capture::Run run(std::int64_t ms, char who, const std::string& bytes,
                 const std::string& label = "COM2") {
  return {
      ms, label, who == '>' ? Direction::Sent : Direction::Received, {bytes.begin(), bytes.end()}};
}

struct Case {
  const char* what;
  std::vector<capture::Run> runs;
  Kind kind;
  std::string text;
  int code;
  std::string outcome;
  bool decoded;
};

TEST(Wire, EachHandshakeAsItsBytesShowIt) {
  const std::string ack0 = {DLE, '0'}, ack1 = {DLE, '1'};
  const Case cases[] = {
      {"sent and acknowledged",
       {run(1, '>', {ENQ}), run(2, '<', ack0), run(3, '>', block("0018")), run(4, '<', ack1),
        run(5, '>', {EOT})},
       Kind::kLsv2Sent,
       "0018",
       0,
       "acknowledged",
       false},
      {"received after a first bid nobody answered",
       {run(1, '<', {ENQ}), run(2, '<', {ENQ}), run(3, '>', ack0), run(4, '<', block("0119")),
        run(5, '>', ack1), run(6, '<', {EOT})},
       Kind::kLsv2Received,
       "0119",
       0,
       "acknowledged",
       true},
      {"received without its EOT",
       {run(1, '<', {ENQ}), run(3, '>', ack0), run(4, '<', block("0119")), run(5, '>', ack1)},
       Kind::kLsv2Received,
       "0119",
       6,
       "acknowledged, no EOT",
       false},
      {"a wrong check the station leaves unanswered",
       {run(1, '<', {ENQ}), run(2, '>', ack0), run(3, '<', block("0119", 1)), run(4, '<', {EOT})},
       Kind::kLsv2Received,
       "0119",
       5,
       "check wrong: expected 0A, seen 0B, no answer",
       false},
      {"a block the device refused",
       {run(1, '>', {ENQ}), run(2, '<', ack0), run(3, '>', block("0018", 0x40)), run(4, '<', {NAK}),
        run(5, '>', {EOT})},
       Kind::kLsv2Sent,
       "0018",
       2,
       "check wrong: expected 0A, seen 4A, NAK",
       false},
      {"six bids without an answer",
       {run(1, '>', std::string(6, ENQ))},
       Kind::kLsv2Sent,
       "",
       3,
       "no answer to 6 bids",
       false},
      {"bids answered NAK",
       {run(1, '>', {ENQ}), run(2, '<', {NAK}), run(3, '>', {ENQ})},
       Kind::kLsv2Sent,
       "",
       2,
       "NAK to 2 bids",
       false},
      {"no '0' after the DLE",
       {run(1, '>', {ENQ}), run(2, '<', {DLE, 'x'})},
       Kind::kLsv2Sent,
       "",
       3,
       "no '0' after the DLE to the bid",
       false},
      {"a block cut short",
       {run(1, '<', {ENQ}), run(2, '>', ack0), run(3, '<', {STX, '0', '1'})},
       Kind::kLsv2Received,
       "",
       4,
       "cut short before its check",
       false},
  };
  for (const Case& c : cases) {
    const auto got = exchanges(c.runs, {}, "");
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].kind, c.kind) << c.what;
    EXPECT_EQ(got[0].text, c.text) << c.what;
    EXPECT_EQ(got[0].code, c.code) << c.what;
    EXPECT_EQ(got[0].outcome, c.outcome) << c.what;
    EXPECT_EQ(got[0].decoded, c.decoded) << c.what;
    EXPECT_EQ(got[0].ms, c.runs.back().ms) << c.what;
  }
}

// KAV records: the check tested, the answer the other side's next record;
// a poll's answer is the record it brought. An ENQ inside a record is its
// check, not a bid.
TEST(Wire, RecordsWithTheirChecksAndAnswers) {
  const std::vector<capture::Run> runs = {
      run(10, '>', "E"),
      run(20, '<', "@01203p"),
      run(30, '>', "R"),
      run(40, '>', "E"),
      run(50, '<',
          "T0070121"
          "\x60"),
      run(60, '>', "F"),
      run(70, '>', "@012007\x05"),
      run(80, '<', "R"),
      run(90, '>', "E"),
  };
  const std::vector<capture::FamilyNote> notes = {{0, "COM2", "KAV"}};
  struct Want {
    Kind kind;
    std::string text;
    int code;
    std::string outcome;
  };
  const std::vector<Want> want = {
      {Kind::kRecordSent, "E", 0, "answered with a record"},
      {Kind::kRecordReceived, "@01203", 0, "check right, answered R"},
      {Kind::kRecordSent, "R", 0, "answer"},
      {Kind::kRecordSent, "E", 0, "answered with a record"},
      {Kind::kRecordReceived, "T0070121", 1, "wrong check 60 (expected 61), answered F"},
      {Kind::kRecordSent, "F", 0, "answer"},
      {Kind::kRecordSent, "@012007", 1, "wrong check 05 (expected 44), answered R"},
      {Kind::kRecordReceived, "R", 0, "answer"},
      {Kind::kRecordSent, "E", 0, "no answer"},
  };
  const auto got = exchanges(runs, notes, "");
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_EQ(got[i].text, want[i].text) << i;
    EXPECT_EQ(got[i].code, want[i].code) << i;
    EXPECT_EQ(got[i].outcome, want[i].outcome) << i;
    EXPECT_EQ(got[i].family, "KAV") << i;
    EXPECT_EQ(got[i].decoded, want[i].kind == Kind::kRecordReceived) << i;
  }
  EXPECT_EQ(got[1].bytes, "@01203p");  // the station's decoder reads the check too
  // Without a note the family named is taken; without either there are no
  // records, and an ENQ among the characters is a bid.
  EXPECT_EQ(exchanges(runs, {}, "KAV").size(), want.size());
  for (const Exchange& x : exchanges(runs, {}, "")) EXPECT_EQ(x.kind, Kind::kLsv2Sent);
  // A note later in the capture names the family of the records before it.
  EXPECT_EQ(exchanges(runs, {{4, "COM2", "MIRAX"}}, "KAV")[0].family, "MIRAX");
}

// Two ports at once: each read on its own, the exchanges in the order their
// last bytes came. The simulator's capture names no port and is taken at
// the device's end: what it sent is what the station received.
TEST(Wire, PortsApartAndTheSimulatorsCaptureTurned) {
  const std::string ack0 = {DLE, '0'}, ack1 = {DLE, '1'};
  const std::vector<capture::Run> two = {
      run(1, '>', {ENQ}, "COM1"),  run(2, '<', {ENQ}, "COM2"),         run(3, '>', ack0, "COM2"),
      run(4, '<', ack0, "COM1"),   run(5, '<', block("0119"), "COM2"), run(6, '>', ack1, "COM2"),
      run(7, '<', {EOT}, "COM2"),  run(8, '>', block("0018"), "COM1"), run(9, '<', ack1, "COM1"),
      run(10, '>', {EOT}, "COM1"),
  };
  const auto got = exchanges(two, {}, "");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].label, "COM2");
  EXPECT_EQ(got[0].text, "0119");
  EXPECT_EQ(got[1].label, "COM1");
  EXPECT_EQ(got[1].text, "0018");

  const std::vector<capture::Run> device = {
      run(1, '>', {ENQ}, ""), run(2, '<', ack0, ""),  run(3, '>', block("0119"), ""),
      run(4, '<', ack1, ""),  run(5, '>', {EOT}, ""),
  };
  const auto turned = exchanges(device, {}, "");
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_EQ(turned[0].kind, Kind::kLsv2Received);
  EXPECT_TRUE(turned[0].decoded);
}

}  // namespace
}  // namespace decode
