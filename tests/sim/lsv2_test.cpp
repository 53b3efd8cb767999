// The device's block protocol, driven byte by byte against a table of what
// the station sends and when, and what the device must answer. Bytes are
// written as the log shows them (<05> is ENQ, <10>0 is DLE '0').
#include "sim/lsv2.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/text.h"
#include "station_side.h"

namespace sim::lsv2 {
namespace {

// What the station sends or the device answers at one moment.
struct Step {
  // Milliseconds on the case's own clock, counted from its start and not from the step before, so
  // the steps of a case stand in rising order.
  Millis at;
  const char* in;   // from the station ("": only time passes)
  // All output of the step, after its bytes and the tick that follows them. An empty string
  // demands silence, as at 999 ms, one millisecond before the second bid is due.
  const char* out;  // the device's answer
};

struct Case {
  const char* name;
  std::vector<std::string> queued;  // texts the device has to send, from the start
  std::vector<Step> steps;
  // What the Recorder must hold at the end, in this order. An empty text leaves just the prefix
  // with its space, as in "got ".
  std::vector<std::string> events;
};

// Puts both kinds of callback into one list, so that their order among each other is tested too:
// in GivesWayWhenBothBid the station's text must be reported before the device's own.
class Recorder : public Link::Events {
 public:
  std::vector<std::string> events;
  void received(const std::string& text, Millis) override { events.push_back("got " + text); }
  void delivered(const std::string& text, bool ok, Millis) override {
    events.push_back((ok ? "sent " : "gave up ") + text);
  }
};

// Check bytes are the exclusive or of the text and ETX: for 0018, 30^30^31^38 is 09, and with 03
// it becomes 0A. For 0005130001 the result is 05, the code of ENQ, which must still be read as a
// check. The two blocks with a forbidden character carry the right check, so the silence is due to
// the character. With the default Timing a bid is repeated after 1000 ms, and 20 ms lie between
// the end of an exchange and the device's next bid (4 to 24, 9 to 29).
const Case kCases[] = {
    {"TakesABlock",
     {},
     {{0, "<05>", "<10>0"}, {2, "<02>0018<03><0A>", "<10>1"}, {3, "<04>", ""}},
     {"got 0018"}},
    {"TakesABlockWhoseCheckLooksLikeABid",
     {},
     {{0, "<05>", "<10>0"}, {2, "<02>0005130001<03><05>", "<10>1"}, {3, "<04>", ""}},
     {"got 0005130001"}},
    {"TakesDelAsText",
     {},
     {{0, "<05>", "<10>0"}, {2, "<02>0019<7F><03>t", "<10>1"}, {3, "<04>", ""}},
     {"got 0019\x7F"}},
    {"AnswersAWrongCheckWithNak",
     {},
     {{0, "<05>", "<10>0"}, {2, "<02>0018<03><0B>", "<15>"}, {3, "<04>", ""}},
     {}},
    {"GivesUpABlockWithAControlCharacter",
     {},
     {{0, "<05>", "<10>0"}, {2, "<02>00<0D>18<03><07>", ""}, {3, "<04>", ""}},
     {}},
    {"GivesUpABlockWithAByteAbove7F",
     {},
     {{0, "<05>", "<10>0"}, {2, "<02>00<80>18<03><8A>", ""}, {3, "<04>", ""}},
     {}},
    {"AnswersTheBidAgainWhenItComesAgain",
     {},
     {{0, "<05>", "<10>0"}, {5, "<05>", "<10>0"}, {7, "<02><03><03>", "<10>1"}, {8, "<04>", ""}},
     {"got "}},
    {"ABlockWithoutEotCountsOnceAcknowledged",
     {},
     {{0, "<05>", "<10>0"}, {2, "<02>0018<03><0A>", "<10>1"}, {1002, "", ""}},
     {"got 0018"}},
    {"SendsABlock",
     {"0018"},
     {{0, "", "<05>"}, {3, "<10>0", "<02>0018<03><0A>"}, {9, "<10>1", "<04>"}},
     {"sent 0018"}},
    {"SendsAnEmptyText",
     {""},
     {{0, "", "<05>"}, {3, "<10>0", "<02><03><03>"}, {9, "<10>1", "<04>"}},
     {"sent "}},
    {"BidsAgainWhenTheFirstBidIsTakenUnanswered",
     {"0018"},
     {{0, "", "<05>"},
      {999, "", ""},
      {1000, "", "<05>"},
      {1003, "<10>0", "<02>0018<03><0A>"},
      {1009, "<10>1", "<04>"}},
     {"sent 0018"}},
    {"BidsAgainAfterNak",
     {"0018"},
     {{0, "", "<05>"},
      {2, "<15>", "<05>"},
      {4, "<15>", "<05>"},
      {6, "<10>0", "<02>0018<03><0A>"},
      {9, "<10>1", "<04>"}},
     {"sent 0018"}},
    {"GivesUpAfterSixBids",
     {"0018"},
     {{0, "", "<05>"},
      {1, "<15>", "<05>"},
      {2, "<15>", "<05>"},
      {3, "<15>", "<05>"},
      {4, "<15>", "<05>"},
      {5, "<15>", "<05>"},
      {6, "<15>", ""},
      {2000, "", ""}},
     {"gave up 0018"}},
    {"GivesWayWhenBothBid",
     {"0018"},
     {{0, "", "<05>"},
      {1, "<05>", "<10>0"},
      {3, "<02>0119<03><0A>", "<10>1"},
      {4, "<04>", ""},
      {23, "", ""},
      {24, "", "<05>"},
      {26, "<10>0", "<02>0018<03><0A>"},
      {30, "<10>1", "<04>"}},
     {"got 0119", "sent 0018"}},
    {"EndsWithEotWhenTheBlockIsRefused",
     {"0018"},
     {{0, "", "<05>"}, {3, "<10>0", "<02>0018<03><0A>"}, {9, "<15>", "<04>"}},
     {"gave up 0018"}},
    {"EndsWithEotWhenNoAcknowledgementComes",
     {"0018"},
     {{0, "", "<05>"}, {3, "<10>0", "<02>0018<03><0A>"}, {1002, "", ""}, {1050, "", "<04>"}},
     {"gave up 0018"}},
    {"NoBlockWithoutTheZeroAfterDle",
     {"0018"},
     {{0, "", "<05>"}, {3, "<10>1", ""}},
     {"gave up 0018"}},
    {"WaitsAfterAnExchangeBeforeItsNextBid",
     {"0018", "0119"},
     {{0, "", "<05>"},
      {3, "<10>0", "<02>0018<03><0A>"},
      {9, "<10>1", "<04>"},
      {28, "", ""},
      {29, "", "<05>"},
      {31, "<10>0", "<02>0119<03><0A>"},
      {33, "<10>1", "<04>"}},
     {"sent 0018", "sent 0119"}},
};

// Failures name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Holds no state; the Case is the parameter. The plain TEST(Lsv2Link, ...) below share only the
// name, not this class.
class Lsv2Link : public ::testing::TestWithParam<Case> {};

TEST_P(Lsv2Link, AnswersAsTheTableSays) {
  const Case& c = GetParam();
  std::vector<std::string> notes;
  Log log([&notes](const std::string& line) { notes.push_back(line); });
  Recorder events;
  std::string out;
  Link link(out, events, log, Timing{});
  // Queued before the first step, so that the bid is already due at the tick of time 0.
  for (const std::string& text : c.queued) link.queue(text);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    for (const char b : simtest::bytes(s.in)) link.receive(static_cast<std::uint8_t>(b), s.at);
    // Needed even after bytes came in: in a step without input the tick alone can make the link
    // act.
    link.tick(s.at);
    EXPECT_EQ(shown(out), s.out) << "step " << i << " at " << s.at << " ms";
    // The link keeps writing to this same string, so it is emptied to leave only the next step's
    // output for the next comparison.
    out.clear();
  }
  EXPECT_EQ(events.events, c.events);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Exchanges, Lsv2Link, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows the deadline through one sending: kNever with nothing to do, 0 once a text waits, then
// the end of each wait for an answer.
TEST(Lsv2Link, DeadlineIsTheNextThingToDo) {
  std::vector<std::string> notes;
  Log log([&notes](const std::string& line) { notes.push_back(line); });
  Recorder events;
  std::string out;
  Link link(out, events, log, Timing{});
  EXPECT_EQ(link.deadline(), kNever);
  link.queue("0018");
  EXPECT_EQ(link.deadline(), 0);
  // The bid goes out at this tick, not at the deadline of 0, so its 1000 ms run from 100.
  link.tick(100);
  EXPECT_EQ(link.deadline(), 1100);  // the answer to the bid
  for (const char b : simtest::ACK0) link.receive(static_cast<std::uint8_t>(b), 150);
  // Seven characters at 9600 baud, three times over, after the answer time.
  EXPECT_EQ(link.deadline(), 150 + 1000 + 24);
}

// Stray bytes without a pause are noted in pieces as they come, not kept
// until the stream ends.
TEST(Lsv2Link, AStrayStreamIsNotedWhileItLasts) {
  std::vector<std::string> notes;
  Log log([&notes](const std::string& line) { notes.push_back(line); });
  Recorder events;
  std::string out;
  Link link(out, events, log, Timing{});
  // A hundred bytes share each millisecond, and tick is not called, so the notes have to come out
  // of receive itself.
  for (int i = 0; i < 100000; ++i) link.receive('x', i / 100);
  // At 1024 characters a note, 100000 bytes make about 97. An assertion that stops the test,
  // because notes[0] is read next.
  ASSERT_GE(notes.size(), 10u);
  EXPECT_EQ(notes[0].rfind("   outside any exchange: xxx", 0), 0u) << notes[0];
  EXPECT_NE(notes[0].find("(1024 characters)"), std::string::npos) << notes[0];
}

}  // namespace
}  // namespace sim::lsv2
