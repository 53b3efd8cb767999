#include "plan/fault_line.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/backends.h"
#include "platform/events.h"
#include "tests/support/bytes.h"

namespace {

using linebytes::block, linebytes::show, linebytes::kAck0, linebytes::kAck1, linebytes::kEnq,
    linebytes::kEot;
using plan::Fault;
using plan::FaultKind;

// The device's end: what the station's side put on the wire.
class Wire : public platform::LineBackend {
 public:
  std::size_t queued() const override { return in.size(); }
  bool receive(std::uint8_t& b) override {
    if (in.empty()) return false;
    b = static_cast<std::uint8_t>(in.front());
    in.pop_front();
    return true;
  }
  void transmit(std::uint8_t b) override { out.push_back(static_cast<char>(b)); }
  bool set_break(bool on) override {
    if (!can_break) return false;
    out += on ? "<break>" : "</break>";
    return true;
  }
  void modem(bool dtr, bool rts) override {
    out += std::string("<") + (dtr ? "DTR" : "dtr") + (rts ? "RTS" : "rts") + ">";
  }
  int modem_status() const override { return status; }
  std::deque<char> in;
  std::string out;
  bool can_break = false;  // a serial device; a pseudo-terminal has no break
  int status = -1;
};

struct Faults : platform::events::Listener {
  Faults() { platform::events::listen(this); }
  ~Faults() override { platform::events::unlisten(this); }
  void heard(const platform::events::Event& e) override {
    if (e.kind == platform::events::Kind::kFault) made.emplace_back(e.text);
  }
  std::vector<std::string> made;
};

// One step of an exchange: the device sends `rx`, then the station sends `tx`.
struct Turn {
  std::string rx, tx;
};

class FaultLineTest : public ::testing::Test {
 protected:
  FaultLineTest() {
    auto w = std::make_unique<Wire>();
    wire = w.get();
    line = std::make_unique<plan::FaultLine>(std::move(w), 2, [this] { return now; });
  }
  void play(const std::vector<Turn>& turns) {
    for (const Turn& t : turns) {
      for (char c : t.rx) wire->in.push_back(c);
      std::uint8_t b;
      while (line->receive(b)) {
      }
      for (char c : t.tx) line->transmit(static_cast<std::uint8_t>(c));
    }
    line->flush();
  }
  std::int64_t now = 0;
  Wire* wire = nullptr;
  std::unique_ptr<plan::FaultLine> line;
  Faults faults;
};

// The station sends a block (its bid, the text, its EOT) and then takes one
// from the device.
const std::vector<Turn> kSendAndReceive = {{"", kEnq},    {kAck0, block("0018")}, {kAck1, kEot},
                                           {kEnq, kAck0}, {block("12"), kAck1},   {kEot, ""}};

TEST_F(FaultLineTest, EachFaultChangesWhatTheDeviceSeesAndIsReported) {
  const std::string sent = block("0018");
  std::string wrong_check = sent;
  wrong_check.back() = static_cast<char>(wrong_check.back() ^ 0x01);
  struct Case {
    Fault fault;
    std::string seen;  // what the device sees of kSendAndReceive
    std::string made;
  };
  const Case cases[] = {
      {{FaultKind::kBadCheck},
       kEnq + wrong_check + kEot + kAck0 + kAck1,
       "check character 0A sent as 0B"},
      {{FaultKind::kNakBid},
       kEnq + sent + kEot + "\x15" + kAck1,
       "bid answered NAK instead of DLE 0"},
      {{FaultKind::kIgnoreBid}, kEnq + sent + kEot + kAck1, "bid left unanswered (DLE 0 not sent)"},
      {{FaultKind::kWithholdAck},
       kEnq + sent + kEot + kAck0,
       "acknowledgement withheld (DLE 1 not sent)"},
      {{FaultKind::kDrop, 1, 0, 3},
       kEnq +
           "\x02"
           "018\x03\x0A" +
           kEot + kAck0 + kAck1,
       "byte 30 dropped"},
      {{FaultKind::kChange, 1, 0, 2},
       kEnq +
           "\x03"
           "0018\x03\x0A" +
           kEot + kAck0 + kAck1,
       "byte 02 sent as 03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(plan::fault_name(c.fault.kind)));
    wire->out.clear();
    faults.made.clear();
    line->arm(c.fault);
    play(kSendAndReceive);
    EXPECT_EQ(show(wire->out), show(c.seen));
    EXPECT_EQ(faults.made, std::vector<std::string>{c.made});
    EXPECT_FALSE(line->armed());
    // Made once: the same exchange again goes through whole.
    wire->out.clear();
    play(kSendAndReceive);
    EXPECT_EQ(show(wire->out), show(kEnq + sent + kEot + kAck0 + kAck1));
  }
}

TEST_F(FaultLineTest, ACountMakesTheFaultThatManyTimesOneAfterTheOther) {
  line->arm({FaultKind::kBadCheck, 2});
  for (int i = 0; i < 3; ++i) play(kSendAndReceive);
  EXPECT_EQ(faults.made.size(), 2u);
  EXPECT_EQ(static_cast<std::uint8_t>(wire->out.back()), 0x31);  // the third DLE 1 untouched
}

TEST_F(FaultLineTest, ABreakHoldsTheLineForItsTimeWhatIsSentMeanwhileWaits) {
  wire->can_break = true;
  line->arm({FaultKind::kBreak, 1, 100});
  line->transmit('A');
  now = 99'000'000;
  EXPECT_EQ(line->service(), 1);
  EXPECT_EQ(wire->out, "<break>");
  now = 100'000'000;
  line->service();
  EXPECT_EQ(wire->out, "<break></break>A");
  EXPECT_EQ(faults.made, std::vector<std::string>{"break 100 ms"});
}

TEST_F(FaultLineTest, WithoutABreakTheLineGetsTheNulARawLineReadsForOne) {
  line->arm({FaultKind::kBreak});
  EXPECT_EQ(show(wire->out), show(std::string(1, '\0')));
  EXPECT_EQ(faults.made, std::vector<std::string>{"break 250 ms"});
}

TEST_F(FaultLineTest, BreaksComeOneAtATimeEachABreakAtTheLinesPace) {
  // A count, and a break armed while one is on: each is a break of its own,
  // begun once the one before has ended and the line was at mark a while.
  struct Case {
    bool can_break;
    std::vector<std::pair<int, std::string>> seen;  // ms, what went out then
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {true,
       {{0, "<break>"},
        {100, "</break>"},
        {120, "<break>"},
        {220, "</break>"},
        {240, "<break>"},
        {340, "</break>"}}},
      {false, {{0, nul}, {100, nul}, {200, nul}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.can_break ? "a serial device" : "a line without breaks");
    auto w = std::make_unique<Wire>();
    wire = w.get();
    wire->can_break = c.can_break;
    now = 0;
    line = std::make_unique<plan::FaultLine>(std::move(w), 2, [this] { return now; });
    faults.made.clear();
    line->arm({FaultKind::kBreak, 2, 100});
    line->arm({FaultKind::kBreak, 1, 100});
    EXPECT_EQ(faults.made.size(), 1u) << "made all at once";
    std::vector<std::pair<int, std::string>> seen = {{0, wire->out}};
    for (int ms = 1; ms <= 1000; ++ms) {
      now = std::int64_t(ms) * 1'000'000;
      const std::size_t before = wire->out.size();
      const int wanted = line->service();
      if (wire->out.size() != before) seen.emplace_back(ms, wire->out.substr(before));
      if (line->armed()) {
        EXPECT_GT(wanted, 0) << "not called back for what is to come";
      }
    }
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(faults.made, std::vector<std::string>(3, "break 100 ms"));
    EXPECT_FALSE(line->armed());
  }
}

TEST_F(FaultLineTest, ALateAnswerIsHeldUntilItsTimeAndServiceWakesForIt) {
  line->arm({FaultKind::kLate, 1, 50});
  play({{kEnq, kAck0}});
  EXPECT_EQ(wire->out, "");
  now = 49'000'000;
  EXPECT_EQ(line->service(), 1);  // wants to be called again when due
  EXPECT_EQ(wire->out, "");
  now = 50'000'000;
  line->service();
  EXPECT_EQ(show(wire->out), show(kAck0));
  EXPECT_EQ(faults.made, std::vector<std::string>{"answer held back 50 ms"});
  // The next answer is on time.
  play({{block("12"), kAck1}});
  EXPECT_EQ(show(wire->out), show(kAck0 + kAck1));
}

TEST_F(FaultLineTest, LateHoldsBackTheNextTransmissionsAsManyAsItsCount) {
  // The device sends a record and the station answers R; two seconds later
  // and again two after, the station polls with E while the device is
  // silent. Each of these is a transmission of its own.
  for (int count : {1, 2}) {
    SCOPED_TRACE(count);
    auto w = std::make_unique<Wire>();
    wire = w.get();
    now = 0;
    line = std::make_unique<plan::FaultLine>(std::move(w), 2, [this] { return now; });
    faults.made.clear();
    line->arm({FaultKind::kLate, count, 800});
    std::vector<std::pair<int, std::string>> seen;
    for (int ms = 0; ms <= 6000; ms += 10) {
      now = std::int64_t(ms) * 1'000'000;
      const std::size_t before = wire->out.size();
      if (ms == 0) play({{"0112\x02", "R"}});
      if (ms == 2000 || ms == 4000) line->transmit('E');
      line->service();
      if (wire->out.size() != before) seen.emplace_back(ms, wire->out.substr(before));
    }
    const std::vector<std::pair<int, std::string>> expected =
        count == 1 ? std::vector<std::pair<int, std::string>>{{800, "R"}, {2000, "E"}, {4000, "E"}}
                   : std::vector<std::pair<int, std::string>>{{800, "R"}, {2800, "E"}, {4000, "E"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(faults.made, std::vector<std::string>(std::size_t(count), "answer held back 800 ms"));
  }
}

TEST_F(FaultLineTest, BadCheckChangesTheCheckCharacterOfARecordThatHasOne) {
  const std::string text = "0100070012";
  char check = 0;
  for (char c : text) check ^= c;
  line->arm({FaultKind::kBadCheck});
  // A record whose bytes do not follow, and one without a check: untouched.
  line->record_sent("E", true, "KAV");
  for (char c : std::string("R") + 'E') line->transmit(static_cast<std::uint8_t>(c));
  EXPECT_TRUE(faults.made.empty());
  line->record_sent(text, true, "KAV");
  for (char c : text + check) line->transmit(static_cast<std::uint8_t>(c));
  line->flush();
  EXPECT_EQ(show(wire->out), show("RE" + text + static_cast<char>(check ^ 0x01)));
  ASSERT_EQ(faults.made.size(), 1u);
  EXPECT_EQ(faults.made[0].rfind("check character ", 0), 0u) << faults.made[0];
  EXPECT_FALSE(line->armed());

  // Where records have none, the fault is not kept waiting for one.
  faults.made.clear();
  line->arm({FaultKind::kBadCheck});
  line->record_sent("@000001", false, "MIRAX");
  EXPECT_EQ(faults.made,
            std::vector<std::string>{"bad-check not made: a MIRAX record has no check character"});
  EXPECT_FALSE(line->armed());
}

TEST_F(FaultLineTest, TimesTheBidTheAcknowledgementAndTheAnswer) {
  line->transmit(0x05);
  now = 3'000'000;
  play({{kAck0, block("0018")}});
  now = 5'500'000;
  play({{kAck1, kEot}});
  now = 9'000'000;
  play({{kEnq, ""}});
  const plan::LineTiming& t = line->timing();
  EXPECT_DOUBLE_EQ(t.bid_ms, 3.0);
  EXPECT_DOUBLE_EQ(t.ack_ms, 2.5);
  EXPECT_DOUBLE_EQ(t.answer_ms, 3.5);
}

// An output held low for its time, then as the program set it meanwhile;
// the other output untouched.
TEST_F(FaultLineTest, ADtrOrRtsDropHoldsTheOutputLowThenGivesItBack) {
  struct Case {
    Fault fault;
    const char* seen;
    const char* made;
  };
  const Case cases[] = {
      {{FaultKind::kDtrDrop, 1, 100}, "<DTRRTS><dtrRTS><dtrrts><DTRrts>", "DTR held low 100 ms"},
      {{FaultKind::kRtsDrop, 1, 0}, "<DTRRTS><DTRrts>", "RTS held low 250 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made);
    wire->out.clear();
    faults.made.clear();
    now = 0;
    line->modem(true, true);
    line->arm(c.fault);
    EXPECT_TRUE(line->armed());
    now = 50'000'000;
    line->modem(true, false);  // the program drops RTS meanwhile
    const int wanted = line->service();
    EXPECT_EQ(wanted, c.fault.ms ? 50 : 200) << "woken when it is over";
    now = 300'000'000;
    line->service();
    EXPECT_EQ(wire->out, c.seen);
    EXPECT_EQ(faults.made, std::vector<std::string>{c.made});
    EXPECT_FALSE(line->armed());
    const plan::ModemState m = line->modem_state();
    EXPECT_TRUE(m.dtr);
    EXPECT_FALSE(m.rts);
  }
}

TEST_F(FaultLineTest, TheFarEndsLinesAreTheLinesOwn) {
  EXPECT_EQ(line->modem_state().status, -1);
  wire->status = platform::kLineDsr | platform::kLineCts;
  EXPECT_EQ(line->modem_state().status, 0x30);
}

// The plan's bytes go out at once between exchanges; inside the station's
// own they wait for its EOT, and the line asks to be looked at until then.
TEST_F(FaultLineTest, ThePlansBytesGoBetweenTheStationsExchanges) {
  ASSERT_TRUE(line->send_own("\x05\x05"));
  EXPECT_EQ(show(wire->out), show("\x05\x05"));
  EXPECT_EQ(faults.made, std::vector<std::string>{"plan sent 2 bytes: 05 05"});

  wire->out.clear();
  play({{"", kEnq}, {kAck0, block("0018")}});
  ASSERT_TRUE(line->send_own("x"));
  EXPECT_EQ(line->service(), 10) << "waits for the exchange's end";
  play({{kAck1, kEot}});
  EXPECT_EQ(line->service(), -1);
  EXPECT_EQ(show(wire->out), show(kEnq + block("0018") + kEot + "x"));

  EXPECT_FALSE(line->send_own(std::string(plan::FaultLine::kMostToSend + 1, 'y')))
      << "more than may wait is refused whole";
  EXPECT_EQ(faults.made.size(), 2u);
}

TEST(FaultNames, EveryKindHasTheNameAPlanUses) {
  for (const char* name : {"bad-check", "nak-bid", "ignore-bid", "withhold-ack", "late", "drop",
                           "change", "break", "dtr-drop", "rts-drop"}) {
    FaultKind k;
    ASSERT_TRUE(plan::fault_kind(name, k)) << name;
    EXPECT_EQ(plan::fault_name(k), name);
  }
  FaultKind k;
  EXPECT_FALSE(plan::fault_kind("wrong", k));
}

}  // namespace
