/*
 * Runs Lua test plans through plan::Runner and checks verdicts, error texts, printed lines and the
 * JUnit report. Most tests drive the plan by hand: load_text compiles it, wire connects it, and
 * calls of at_wait, next_key or idle stand for the station's waits, with a settable millisecond
 * clock and reported events between them. The later tests put the runner between the whole station
 * and a headless platform, so that menu texts, typed numbers and line traffic are real. The order
 * is fixed throughout: limits before the run starts, load_text, wire, then the waits; verdicts are
 * read once done() holds.
 */
#include "plan/runner.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/main.h"
#include "plan/fault_line.h"
#include "plan/report.h"
#include "platform/events.h"
#include "platform/machine.h"
#include "platform/testing/headless.h"
#include "station/state.h"
#include "tests/support/line.h"

namespace {

using platform::events::Event;
using platform::events::Kind;

// The runner reads its clock from `now`, in milliseconds, and hands its lines to `out`; a test
// moves time by setting `now`. Time stands still unless a test or run_station moves it, so
// durations and time limits can be compared exactly.
class PlanTest : public ::testing::Test {
 protected:
  // The three callbacks are the clock, the sink for lines, and the lookup from a port number to
  // its fault line. The last is empty here, as the plans given to this runner arm no fault.
  PlanTest()
      : runner({[this] { return now; }, [this](const std::string& l) { out.push_back(l); }, {}}) {
    // Ends the station along with the plan: run_station expects app::main to leave by throwing
    // platform::Shutdown.
    runner.on_done = [] { platform::request_shutdown(); };
  }

  // The plan alone, resumed by hand.
  void load(const std::string& text) {
    // A failing ASSERT leaves this helper but not the test that called it, which then goes on with
    // a plan that was not loaded.
    std::string error;
    ASSERT_TRUE(runner.load_text(text, "t.lua", error)) << error;
    runner.wire(nullptr, nullptr);
  }

  // The plan driving the whole station; the clock moves 10 ms per wait,
  // and `each_wait` makes what happens meanwhile.
  void run_station(const std::string& text, std::function<void()> each_wait = {}) {
    std::string error;
    ASSERT_TRUE(runner.load_text(text, "t.lua", error)) << error;
    // The runner is given the present key source and idler first and takes their places
    // afterwards. The other way round it would be handed its own objects as the ones to pass calls
    // on to.
    runner.wire(platform::key_source(), platform::idler());
    platform::set_key_source(runner.keys());
    platform::set_idler(runner.idler());
    // The clock moves before `each_wait` is called, so that callback sees the new time. The result
    // turns false when the clock reaches 60,000 ms, which is at the 6,000th wait: the bound for a
    // plan that does not come to its end.
    hl.on_idle = [this, each_wait] {
      now += 10;
      if (each_wait) each_wait();
      return now < 60'000;
    };
    EXPECT_THROW(app::main(), platform::Shutdown);
    EXPECT_TRUE(runner.done());
  }

  // Reports an event on port 2 through the platform's event channel, where the runner hears it as
  // it would hear the station's. The tests follow it with at_wait to let the plan act on what it
  // heard.
  static void say(Kind kind, std::string_view text, int code = 0) {
    Event e;
    e.kind = kind;
    e.port = 2;
    e.text = text;
    e.code = code;
    platform::events::report(e);
  }

  platform::testing::Headless hl;
  std::int64_t now = 0;
  std::vector<std::string> out;
  // Declared last and so destroyed first, while the clock and the vector that its callbacks reach
  // through `this` still exist.
  plan::Runner runner;
};

// The plan itself looks up each forbidden name in _G and prints those it finds, so a library
// opened by mistake shows up by name in the failure.
TEST_F(PlanTest, ThePlanHasOnlyStringTableAndMath) {
  load(R"(
    local there = {}
    for _, name in ipairs{"os", "io", "require", "load", "loadfile", "dofile", "debug",
                          "package", "coroutine", "collectgarbage"} do
      if _G[name] ~= nil then there[#there + 1] = name end
    end
    print("present: " .. table.concat(there, ","))
    print(string.format("%d", math.floor(2.5)), table.concat({"a", "b"}, "-"))
  )");
  // The first wait starts the plan. Nothing in this one waits, so a single call takes it to its
  // end.
  runner.at_wait(true);
  ASSERT_TRUE(runner.done());
  EXPECT_EQ(runner.status(), plan::Status::kPassed);
  // At least two, not exactly two: the runner's count line follows what the plan printed.
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], "present: ");
  // print joins its arguments with a tab, as Lua's own does, and the whole call makes one line.
  EXPECT_EQ(out[1], "2\ta-b");
}

// Each plan here fails outside any step, which gives the status kCannotRun and a text in error(),
// where a failure inside a step would give kFailed and a message on that step.
TEST_F(PlanTest, ErrorsOutsideAStepNameTheFileAndLineAndTheRunCannotGoOn) {
  struct Case {
    const char* plan;
    const char* error;
  };
  const Case cases[] = {
      {"\n\npress('Nosuchkey')", "t.lua:3: press: no key called \"Nosuchkey\""},
      {"fault('loud')", "t.lua:1: fault: no fault called \"loud\""},
      {"step('a', function() end)\nlocal t = nil\nt.x = 1", "t.lua:3: attempt to index a nil"},
      {"error(42)", "t.lua:1: 42"},  // Lua places only a text itself
      {"local n = 1\nerror(n + 0.5)", "t.lua:2: 1.5"},
      // Read outside the plan's thread, where nothing would catch what the
      // plan's own metamethods raise.
      {"error(setmetatable({}, {__index = function() error('boom') end}))",
       "t.lua: an error object that is not a text"},
      {"error(setmetatable({}, {__index = function() while true do end end}))",
       "t.lua: an error object that is not a text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    // A runner of its own for each row, so that no status, step or error is carried from one plan
    // to the next.
    plan::Runner r({[this] { return now; }, [](const std::string&) {}, {}});
    std::string error;
    ASSERT_TRUE(r.load_text(c.plan, "t.lua", error)) << error;
    r.wire(nullptr, nullptr);
    r.at_wait(true);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.status(), plan::Status::kCannotRun);
    // rfind with position 0 can match at the start alone, so this is a test for a prefix; rows may
    // stop before the part of Lua's message they do not care about.
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
  }
}

// An error inside a step is that step's: it fails as an error with the
// plan's file and line, and the next step runs.
TEST_F(PlanTest, AnErrorInAStepFailsThatStepAndTheNextStepRuns) {
  struct Case {
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {"\n  os.execute('true')", "t.lua:2: attempt to index a nil value"},
      {" step('b', function() end)", "t.lua:1: step: a step inside a step"},
      {"\n  error('said', 0)", "t.lua:2: said"},
      {"\n\n  error(42)", "t.lua:3: 42"},
      {" error({})", "t.lua:1: an error object that is not a text (table)"},
      {" error(setmetatable({}, {__index = function() error('boom') end}))",
       "t.lua:1: an error object that is not a text (table)"},
      {" error(setmetatable({}, {__index = function() while true do end end}))",
       "t.lua:1: an error object that is not a text (table)"},
      {" press('Nosuchkey')", "t.lua:1: press: no key called \"Nosuchkey\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::vector<std::string> lines;
    plan::Runner r({[this] { return now; }, [&](const std::string& l) { lines.push_back(l); }, {}});
    std::string error;
    // The second step does nothing; it is there to show that the plan's thread survived the error
    // in the first.
    const std::string text =
        std::string("step('errs', function()") + c.body + " end)\nstep('after', function() end)";
    ASSERT_TRUE(r.load_text(text, "t.lua", error)) << error;
    r.wire(nullptr, nullptr);
    r.at_wait(true);
    ASSERT_TRUE(r.done());
    // Failed, not kCannotRun: the error belongs to a step, so the run itself could go on to its
    // end.
    EXPECT_EQ(r.status(), plan::Status::kFailed) << r.error();
    ASSERT_EQ(r.steps().size(), 2u);
    EXPECT_EQ(r.steps()[0].verdict, plan::Verdict::kError);
    EXPECT_EQ(r.steps()[0].message.rfind(c.error, 0), 0u) << r.steps()[0].message;
    EXPECT_EQ(r.steps()[1].verdict, plan::Verdict::kPassed);
    ASSERT_FALSE(lines.empty());
    // An error is a verdict of its own, but the count line adds it to the failed ones: one kError
    // and one kPassed read "1 passed, 1 failed".
    EXPECT_EQ(lines.back(), "1 passed, 1 failed, 0 skipped");
  }
}

// What the report says of a run, read back: its counts agree with its
// testcases, and each testcase carries its verdict's element.
struct ReadBack {
  std::string counts;              // "tests failures errors skipped", of the suite
  std::vector<std::string> cases;  // "name: verdict element (message)"
  std::string ended, system_err;
};

// Parses the report and counts its testcases and verdict elements independently, then holds those
// totals against the attributes of both the suite and the enclosing testsuites. A report whose
// numbers and contents disagree therefore fails here, whichever row is being read.
ReadBack read_back(const plan::Runner& runner) {
  ReadBack back;
  tinyxml2::XMLDocument doc;
  EXPECT_EQ(doc.Parse(plan::junit_xml(runner).c_str()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* suites = doc.FirstChildElement("testsuites");
  const tinyxml2::XMLElement* suite = suites->FirstChildElement("testsuite");
  // Index 0 counts the testcases, 1 to 3 the failures, errors and skips, in the order of `kinds`
  // below; k + 1 keeps the two in step.
  int found[4] = {};
  for (const auto* c = suite->FirstChildElement("testcase"); c;
       c = c->NextSiblingElement("testcase")) {
    std::string line = std::string(c->Attribute("name")) + ":";
    ++found[0];
    const char* const kinds[] = {"failure", "error", "skipped"};
    for (int k = 0; k < 3; ++k) {
      // All three kinds are looked for, without stopping at the first, so a testcase that wrongly
      // carried two verdicts would show both in its line. A passed one keeps just "name:".
      if (const auto* e = c->FirstChildElement(kinds[k])) {
        ++found[k + 1];
        line += std::string(" ") + kinds[k] + " (" + e->Attribute("message") + ")";
      }
    }
    back.cases.push_back(line);
  }
  const auto counts = [](const tinyxml2::XMLElement* e) {
    // Room enough for any four ints: 4 times 11 characters, three spaces and the closing NUL make
    // 48.
    char n[64];
    // The default of -1 keeps a missing attribute apart from a count of 0.
    std::snprintf(n, sizeof n, "%d %d %d %d", e->IntAttribute("tests", -1),
                  e->IntAttribute("failures", -1), e->IntAttribute("errors", -1),
                  e->IntAttribute("skipped", -1));
    return std::string(n);
  };
  back.counts = counts(suite);
  EXPECT_EQ(counts(suites), back.counts);
  char n[64];
  std::snprintf(n, sizeof n, "%d %d %d %d", found[0], found[1], found[2], found[3]);
  EXPECT_EQ(back.counts, n);
  for (const auto* p = suite->FirstChildElement("properties")->FirstChildElement("property"); p;
       p = p->NextSiblingElement("property")) {
    if (std::string(p->Attribute("name")) == "ended") back.ended = p->Attribute("value");
  }
  // Without the element the string stays empty, which is what a run that reached the plan's end is
  // expected to give.
  if (const auto* e = suite->FirstChildElement("system-err")) back.system_err = e->GetText();
  return back;
}

// Every step the plan names is a testcase whatever ends the run: the steps
// a stop, an abort or an error outside the steps keeps from running are
// skipped with why; the count line and the report agree.
TEST_F(PlanTest, EveryStepIsATestcaseHoweverTheRunEnds) {
  struct Case {
    const char* plan;
    const char* abort;  // the run ended from outside after the first wait
    std::vector<std::string> cases;
    const char* counts;  // of the report: tests failures errors skipped
    const char* line;    // the count line
    const char* ended;
  };
  // The report and the count line must add up: "3 1 0 1" is 3 tests less 1 failure, 0 errors and 1
  // skip, so 1 passed. In the row with an error, "2 0 1 1" gives 0 passed and 0 + 1 = 1 failed. In
  // the loop, the name "table 3" exists only once the plan has computed it, so the steps after a
  // stop must still be gone through to be named.
  const Case cases[] = {
      {"step('first', function() fail('no answer') end, {stop = true})\n"
       "step('second', function() end)\nstep('third', function() end)",
       nullptr,
       {"first: failure (no answer)", "second: skipped (not reached: step \"first\" failed)",
        "third: skipped (not reached: step \"first\" failed)"},
       "3 1 0 2",
       "0 passed, 1 failed, 2 skipped",
       "aborted: step \"first\" failed"},
      {"step('errs', function() local t t.x = 1 end, {stop = true})\nstep('second', function() "
       "end)",
       nullptr,
       {"errs: error (t.lua:1: attempt to index a nil value (local 't'))",
        "second: skipped (not reached: step \"errs\" failed)"},
       "2 0 1 1",
       "0 passed, 1 failed, 1 skipped",
       "aborted: step \"errs\" failed"},
      {"step('a', function() end)\nstep('long', function() sleep(60) end)\n"
       "step('c', function() end)",
       "ended by the user (Esc)",
       {"a:", "long: failure (the run ended: ended by the user (Esc))",
        "c: skipped (not reached: ended by the user (Esc))"},
       "3 1 0 1",
       "1 passed, 1 failed, 1 skipped",
       "aborted: ended by the user (Esc)"},
      {"for i = 1, 3 do\n  step('table ' .. i, function() check(i ~= 2, 'two') end, {stop = "
       "true})\n"
       "end",
       nullptr,
       {"table 1:", "table 2: failure (two)",
        "table 3: skipped (not reached: step \"table 2\" failed)"},
       "3 1 0 1",
       "1 passed, 1 failed, 1 skipped",
       "aborted: step \"table 2\" failed"},
      {"step('a', function() end)\ncheck(false, 'not set up')\nstep('b', function() end)",
       nullptr,
       {"a:", "b: skipped (not reached: a check outside a step failed: not set up)"},
       "2 0 0 1",
       "1 passed, 0 failed, 1 skipped",
       "aborted: a check outside a step failed: not set up"},
      {"step('a', function() end)\nstep('b', function() end)",
       nullptr,
       {"a:", "b:"},
       "2 0 0 0",
       "2 passed, 0 failed, 0 skipped",
       "at the plan's end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    std::vector<std::string> lines;
    plan::Runner r({[this] { return now; }, [&](const std::string& l) { lines.push_back(l); }, {}});
    std::string error;
    ASSERT_TRUE(r.load_text(c.plan, "t.lua", error)) << error;
    r.wire(nullptr, nullptr);
    r.at_wait(true);
    if (c.abort) {
      // The row with sleep(60) is still waiting at this point, so the abort meets a step in
      // progress: that step fails and the one behind it is skipped.
      ASSERT_FALSE(r.done());
      now += 1000;
      r.abort(c.abort);
    }
    ASSERT_TRUE(r.done());
    const bool at_end = std::string(c.ended) == "at the plan's end";
    // The status follows how the run ended, not the number of failed steps: the check outside a
    // step leaves "0 failed" in the count line and still makes the run kFailed.
    EXPECT_EQ(r.status(), at_end ? plan::Status::kPassed : plan::Status::kFailed);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.line);
    const ReadBack back = read_back(r);
    EXPECT_EQ(back.cases, c.cases);
    EXPECT_EQ(back.counts, c.counts);
    EXPECT_EQ(back.ended, c.ended);
    EXPECT_EQ(back.system_err, at_end ? "" : std::string(c.ended) + "\n");
  }
}

// A line with nothing at its other end, for the faults a plan arms.
struct Unwired : platform::LineBackend {
  std::size_t queued() const override { return 0; }
  bool receive(std::uint8_t&) override { return false; }
  void transmit(std::uint8_t) override {}
};

// Refusals must name the function, the argument and the allowed range. The values cover whole
// numbers beyond the range, floats too large for an integer, fractions, negatives, a text and a
// NaN.
TEST_F(PlanTest, ANumberOutOfRangeIsRefusedWithTheArgumentNamed) {
  struct Case {
    const char* plan;
    const char* error;
  };
  // The expected text for 0/0 stops before the value because C libraries print a NaN differently,
  // with or without a sign. The row with two faults shows that counts add up on a port: 10000 are
  // armed by the first call, so even a single further one is refused.
  const Case cases[] = {
      {"fault('nak-bid', {count = 2147483647})",
       "t.lua:1: fault: count must be a whole number from 1 to 10000, not 2147483647"},
      {"fault('late', {ms = 2^40})", "t.lua:1: fault: ms must be a whole number from 0 to 60000"},
      {"fault('drop', {at = 0.5})", "t.lua:1: fault: at must be a whole number from 1 to"},
      {"fault('break', {port = 9})", "t.lua:1: fault: port must be a whole number from 0 to 4"},
      {"fault('nak-bid', {count = 10000, port = 2})\nfault('nak-bid', {port = 2})",
       "t.lua:2: fault: nak-bid is armed 10000 times already"},
      {"result(2^40)", "t.lua:1: result: port must be a whole number from 0 to 4"},
      {"press(2^40)", "t.lua:1: press: a key code must be a whole number from 1 to 511"},
      {"sleep(0/0)", "t.lua:1: sleep: seconds must be a number, not "},
      {"wait_message('x', 'soon')", "t.lua:1: wait: seconds must be a number, not soon"},
      {"number('Kellner', -3)", "t.lua:1: number: the value must be a whole number 0 or more"},
      {"number('Kellner', 1e300)", "t.lua:1: number: the value must be a whole number 0 or more"},
  };
  // Shared by the rows, so what one plan arms is still armed for the next. The one row that arms
  // anything fills nak-bid to its limit, and no row with a fault comes after it.
  plan::FaultLine line(std::make_unique<Unwired>(), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    // Only port 2 has a line; the lookup gives null for the others.
    plan::Runner r({[this] { return now; }, [](const std::string&) {},
                    [&line](int com) { return com == 2 ? &line : nullptr; }});
    std::string error;
    ASSERT_TRUE(r.load_text(c.plan, "t.lua", error)) << error;
    r.wire(nullptr, nullptr);
    r.at_wait(true);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.status(), plan::Status::kCannotRun);
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
  }
}

// A wait far beyond what 64-bit nanoseconds can hold must become a very long wait, not wrap round
// to a short or negative one.
TEST_F(PlanTest, AWaitLongerThanAnyIsAsGoodAsForEver) {
  // Stands in as the idler behind the runner's and keeps the time it is asked to wait, which is
  // how a test sees the wait the runner worked out.
  struct Recorder : platform::Idler {
    void idle(std::int64_t t, platform::WaitSet&) override { timeout = t; }
    std::int64_t timeout = 0;
  };
  constexpr std::int64_t kLongestNs = 1'000'000'000'000'000'000;  // 31 years
  // 18446744073.71 s is 18446744073710000000 ns, just above 2^64 = 18446744073709551616. Cut to 64
  // bits it would come out as less than a millisecond, so this value catches a conversion that
  // wraps.
  for (const char* plan : {"sleep(1e300)", "sleep(18446744073.71)", "sleep(math.huge)",
                           "wait_message('x', math.huge)", "wait_message('x', 1e300)"}) {
    SCOPED_TRACE(plan);
    plan::Runner r({[this] { return now; }, [](const std::string&) {}, {}});
    std::string error;
    ASSERT_TRUE(r.load_text(plan, "t.lua", error)) << error;
    Recorder inner;
    r.wire(nullptr, &inner);
    platform::WaitSet set;
    // This one call starts the plan, which runs up to its wait, and then hands the time on to
    // `inner`. With -1 passed in, the time recorded comes from the plan's wait.
    r.idler()->idle(-1, set);
    EXPECT_FALSE(r.done()) << r.error();
    EXPECT_EQ(inner.timeout, kLongestNs);
  }
}

TEST_F(PlanTest, ASyntaxErrorIsFoundBeforeAnythingRuns) {
  std::string error;
  EXPECT_FALSE(runner.load_text("print('x')\nstep('a', function()\n", "bad.lua", error));
  EXPECT_NE(error.find("bad.lua:3:"), std::string::npos) << error;
  EXPECT_TRUE(out.empty());
}

// Asking for the next key is taken as the sign that the key before it has been dealt with. So
// press returns to the plan at the call after the last key, not at the call that delivers it.
TEST_F(PlanTest, KeysGoOutOneAtATimeAndThePlanGoesOnAfterTheLastWasTaken) {
  load("press('Down', 'Enter')\nprint('after')");
  platform::KeySource* keys = runner.keys();
  int code = 0;
  ASSERT_TRUE(keys->next_key(code));  // the first wait starts the plan
  EXPECT_EQ(code, 0x150);
  // Down is out and Enter still stands behind it.
  EXPECT_TRUE(keys->holding());
  ASSERT_TRUE(keys->next_key(code));
  EXPECT_EQ(code, 13);
  EXPECT_TRUE(out.empty()) << "went on before the station had dealt with the key";
  EXPECT_FALSE(keys->next_key(code));  // the next wait: the plan goes on
  EXPECT_EQ(out, (std::vector<std::string>{"after", "0 passed, 0 failed, 0 skipped"}));
}

// The first step begins at 0 and hears its message at 1500 ms, which makes 1.5 s. The second
// begins at that moment with a limit of 2 s, so its time is up at 3500 ms; the checks at 3499 and
// 3500 pin that edge.
TEST_F(PlanTest, AWaitEndsAtItsTimeLimitOrWhenWhatItWaitsForIsHeard) {
  load(R"(
    step("heard in time", function() check(wait_message("Kell", 2):find("12")) end)
    step("never heard", function() wait_message("Kell", 2) end)
  )");
  runner.at_wait(true);
  now = 1500;
  say(Kind::kMessage, "Tisch 4");  // not what it waits for
  runner.at_wait(false);
  say(Kind::kMessage, "Kell  1 Ti 12");
  runner.at_wait(false);
  ASSERT_EQ(runner.steps().size(), 2u);
  EXPECT_EQ(runner.steps()[0].verdict, plan::Verdict::kPassed);
  EXPECT_DOUBLE_EQ(runner.steps()[0].seconds, 1.5);

  // The idle wait ends when the second step's time is up, not later.
  struct Recorder : platform::Idler {
    void idle(std::int64_t t, platform::WaitSet&) override { timeout = t; }
    std::int64_t timeout = 0;
  } inner;
  // Wired again in the middle of the run, to put the recorder behind the runner; the waiting step
  // is not disturbed by it.
  runner.wire(nullptr, &inner);
  now = 2000;
  platform::WaitSet set;
  runner.idler()->idle(-1, set);
  // At 2000 ms the wait that ends at 3500 has 1500 ms left, handed on in nanoseconds.
  EXPECT_EQ(inner.timeout, 1'500'000'000);
  now = 3499;
  runner.at_wait(true);
  EXPECT_FALSE(runner.done());
  now = 3500;
  runner.at_wait(false);
  ASSERT_TRUE(runner.done());
  EXPECT_EQ(runner.steps()[1].verdict, plan::Verdict::kFailed);
  EXPECT_NE(runner.steps()[1].message.find("expected a message line matching \"Kell\" within 2 s"),
            std::string::npos);
  EXPECT_EQ(runner.status(), plan::Status::kFailed);
  // The message with "Kell" was used up by the first step. The second heard none of its own, so
  // its failure says that the window showed nothing.
  EXPECT_EQ(out,
            (std::vector<std::string>{"PASS  heard in time  1.50 s", "FAIL  never heard  2.00 s",
                                      "      expected a message line matching \"Kell\" within "
                                      "2 s; the window MELDUNG showed nothing",
                                      "1 passed, 1 failed, 0 skipped"}));
}

TEST_F(PlanTest, ASignalEndsAPlanThatNeverWaits) {
  // The plan's print stands for the signal, which comes while it computes:
  // in its own code, or inside a function that C calls back, where it
  // cannot yield; its own pcalls do not hold the end off.
  const char* const plans[] = {
      "step('busy', function() print('stop') while true do end end)",
      "step('busy', function() print('stop') while true do pcall(function() while true do end end) "
      "end end)",
      "step('busy', function() local t, said = {1, 2, 3}, false table.sort(t, function(a, b) "
      "if not said then said = true print('stop') end for _ = 1, 5000 do end return a > b end) "
      "while true do end end)",
      "step('busy', function() table.sort({3, 2, 1}, function() print('stop') while true do end "
      "end) end)",
      "step('busy', function() string.gsub('abc', '.', function() print('stop') while true do end "
      "end) end)",
      "step('busy', function() table.sort({3, 2, 1}, function() print('stop') while true do "
      "pcall(function() while true do end end) end end) end)",
  };
  // The third plan's comparison returns, so the end can take hold in the plan's own loop after the
  // sort. The fourth and fifth never leave the function that C called, and the sixth adds a pcall
  // in there that would catch an ordinary error and loop on.
  for (const char* text : plans) {
    SCOPED_TRACE(text);
    plan::Runner r({[this] { return now; },
                    [](const std::string& l) {
                      // The sink is called while the plan is running, so the request arrives in
                      // the middle of its computing, without a second thread or a real signal.
                      if (l == "stop") platform::request_shutdown();
                    },
                    {}});
    std::string error;
    ASSERT_TRUE(r.load_text(text, "t.lua", error)) << error;
    r.wire(nullptr, nullptr);
    r.at_wait(true);  // comes back: the station can end
    // at_wait may come back with the run still open; the abort then closes it. The step's message
    // starts the same in both cases, so the check below looks at the prefix alone.
    if (!r.done()) r.abort("the station ended before the plan");
    ASSERT_EQ(r.steps().size(), 1u);
    EXPECT_EQ(r.steps()[0].verdict, plan::Verdict::kFailed);
    EXPECT_EQ(r.steps()[0].message.rfind("the run ended: ", 0), 0u) << r.steps()[0].message;
    EXPECT_EQ(r.status(), plan::Status::kFailed);
  }
}

TEST_F(PlanTest, APlanThatComputesWithoutWaitingOrRunsOutOfItsTimeIsEndedAsFailed) {
  struct Case {
    const char* plan;
    plan::Runner::Limits limits;
    const char* why;
  };
  // The pcall inside an endless loop would swallow an ordinary error and start over, so ending the
  // run has to reach past it. In the sort the plan cannot yield, being called from C. Both must
  // end with the same reason as plain computing.
  const Case cases[] = {
      {"step('busy', function() while true do pcall(function() while true do end end) end end)",
       {.instructions = 2'000'000},
       "the plan computed for 2 million instructions without letting the station run"},
      {"step('busy', function() table.sort({3, 2, 1}, function() while true do end end) end)",
       {.instructions = 2'000'000},
       "the plan computed for 2 million instructions without letting the station run"},
      // Few instructions, each making a long string: the bytes count too.
      {"step('busy', function() while true do local s = ('x'):rep(100000) end end)",
       {.instructions = 2'000'000},
       "the plan computed for 2 million instructions without letting the station run"},
      // The clock moves on while it computes.
      {"step('busy', function() while true do end end)",
       {.run_ms = 30'000},
       "the run's time of 30 s ran out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    std::int64_t clock = 0;
    // Each reading is one millisecond later than the last. The plan never waits, so the 30,000 ms
    // of the last row can run out only if the runner reads the clock while the plan computes.
    plan::Runner r({[&clock] { return clock++; }, [](const std::string&) {}, {}});
    r.set_limits(c.limits);
    std::string error;
    ASSERT_TRUE(r.load_text(c.plan, "t.lua", error)) << error;
    r.wire(nullptr, nullptr);
    r.at_wait(true);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.aborted(), c.why);
    ASSERT_EQ(r.steps().size(), 1u);
    EXPECT_EQ(r.steps()[0].message, std::string("the run ended: ") + c.why);
    EXPECT_EQ(r.status(), plan::Status::kFailed);
  }
}

TEST_F(PlanTest, TheRunsTimeEndsAPlanThatWaitsAndTheIdleWaitEndsWithIt) {
  struct Recorder : platform::Idler {
    void idle(std::int64_t t, platform::WaitSet&) override { timeout = t; }
    std::int64_t timeout = 0;
  } inner;
  // Set before the plan starts, with the other limits left at their defaults.
  runner.set_limits({.run_ms = 5'000});
  load("step('long', function() sleep(60) end)");
  runner.wire(nullptr, &inner);
  platform::WaitSet set;
  runner.idler()->idle(-1, set);
  // The shorter of two times counts: the sleep wants 60 s, but the run has 5 s in all, and an idle
  // wait longer than that would overshoot the end.
  EXPECT_EQ(inner.timeout, 5'000'000'000);
  now = 4'999;
  runner.at_wait(true);
  EXPECT_FALSE(runner.done());
  now = 5'000;
  runner.at_wait(false);
  ASSERT_TRUE(runner.done());
  EXPECT_EQ(runner.aborted(), "the run's time of 5 s ran out");
  EXPECT_EQ(runner.status(), plan::Status::kFailed);
}

TEST_F(PlanTest, LuasMemoryIsCappedAndNoFinalizerCanLoopWhereNothingEndsIt) {
  struct Case {
    const char* plan;
    const char* error;
  };
  // The first plan creeps up to the limit in strings of just over 1000 bytes; the second asks for
  // 2^30 bytes at once, far beyond it.
  const Case cases[] = {
      {"local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1000) .. i end", "not enough memory"},
      {"local s = string.rep('x', 2^30)", "not enough memory"},
      // Lua runs finalizers without hooks, at the end too.
      {"setmetatable({}, {__gc = function() while true do end end})",
       "t.lua:1: setmetatable: a plan's tables have no finalizer (__gc)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    plan::Runner r({[this] { return now; }, [](const std::string&) {}, {}});
    // 8 times 2^20, so 8 MiB for everything the plan's Lua state allocates.
    r.set_limits({.memory = std::size_t(8) << 20});
    std::string error;
    ASSERT_TRUE(r.load_text(c.plan, "t.lua", error)) << error;
    r.wire(nullptr, nullptr);
    r.at_wait(true);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.status(), plan::Status::kCannotRun);
    // Searched for anywhere in the text, because Lua's memory error is a fixed message without a
    // file and line.
    EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
  }
}

TEST_F(PlanTest, TheJUnitReportHasEveryStepItsFailureAndWhatItHeard) {
  // The second step does not wait, so it runs in the same at_wait call that ends the first; its
  // name holds characters that XML must escape.
  load(R"(
    step("answered", function() wait_received("^01", 1) end)
    step("wrong <code> & more", function() check(false, "expected 0, got 3") end)
  )");
  runner.at_wait(true);
  now = 420;
  say(Kind::kLsv2Received, "0107000", 0);
  runner.at_wait(false);
  ASSERT_TRUE(runner.done());

  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(plan::junit_xml(runner).c_str()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* suite =
      doc.FirstChildElement("testsuites")->FirstChildElement("testsuite");
  ASSERT_NE(suite, nullptr);
  // The suite is named after the plan's file, "t.lua", without its extension.
  EXPECT_STREQ(suite->Attribute("name"), "t");
  EXPECT_EQ(suite->IntAttribute("tests"), 2);
  EXPECT_EQ(suite->IntAttribute("failures"), 1);
  EXPECT_EQ(suite->IntAttribute("errors"), 0);
  const tinyxml2::XMLElement* first = suite->FirstChildElement("testcase");
  EXPECT_STREQ(first->Attribute("name"), "answered");
  // The event came at 420 ms on the test's clock and the step began at 0; the report gives
  // seconds.
  EXPECT_DOUBLE_EQ(first->DoubleAttribute("time"), 0.42);
  EXPECT_EQ(first->FirstChildElement("failure"), nullptr);
  ASSERT_NE(first->FirstChildElement("system-out"), nullptr);
  EXPECT_NE(std::string(first->FirstChildElement("system-out")->GetText()).find("0107000"),
            std::string::npos);
  const tinyxml2::XMLElement* second = first->NextSiblingElement("testcase");
  // The parser undoes the escaping, so equality here shows that the name was escaped once and not
  // twice.
  EXPECT_STREQ(second->Attribute("name"), "wrong <code> & more");
  ASSERT_NE(second->FirstChildElement("failure"), nullptr);
  EXPECT_STREQ(second->FirstChildElement("failure")->Attribute("message"), "expected 0, got 3");
}

// What a step prints is in its output, among the journal's lines of what
// it heard, in the order they came; what is printed outside any step is the
// suite's.
TEST_F(PlanTest, PrintedLinesAreInTheStepsOutputAmongWhatItHeard) {
  load(R"(
    print("before any step")
    step("prints", function()
      print("asked")
      wait_received("^01", 1)
      print("answered", 2)
    end)
  )");
  runner.at_wait(true);
  now = 420;
  say(Kind::kLsv2Received, "0107000", 0);
  runner.at_wait(false);
  ASSERT_TRUE(runner.done());
  ASSERT_EQ(runner.steps().size(), 1u);
  const std::vector<std::string>& output = runner.steps()[0].output;
  ASSERT_EQ(output.size(), 3u);
  // A journal line starts with the time in milliseconds, then the port, "-" where there is none,
  // then the kind and the text. Printed lines use the same layout, so they sort in among the
  // events.
  EXPECT_EQ(output[0], "       0  -     print            asked");
  EXPECT_NE(output[1].find("lsv2-received    \"0107000\""), std::string::npos) << output[1];
  EXPECT_EQ(output[2], "     420  -     print            answered\t2");
  EXPECT_EQ(runner.output(),
            (std::vector<std::string>{"       0  -     print            before any step"}));

  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(plan::junit_xml(runner).c_str()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* suite =
      doc.FirstChildElement("testsuites")->FirstChildElement("testsuite");
  // The report's text is the step's lines joined, each closed by a line break, the last one too.
  EXPECT_EQ(
      std::string(suite->FirstChildElement("testcase")->FirstChildElement("system-out")->GetText()),
      output[0] + "\n" + output[1] + "\n" + output[2] + "\n");
  EXPECT_STREQ(suite->FirstChildElement("system-out")->GetText(),
               "       0  -     print            before any step\n");
}

TEST(XmlText, KeepsWhatXmlAllowsAndReplacesEachOtherByte) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string in, out;
  };
  // Each byte that cannot stand is replaced by itself, so a bad sequence of three bytes gives
  // three marks. In the last row E2 calls for continuation bytes and "(" is none: E2 is replaced,
  // "(" is kept, and A1, now alone, is replaced as well. Markup characters pass unchanged, as
  // escaping them is a separate matter.
  const Case cases[] = {
      {"plain <&>\"'", "plain <&>\"'"},
      {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
      {"\xC3\xA4 \xE2\x94\x80 \xF0\x9F\x98\x80 \x7F",
       "\xC3\xA4 \xE2\x94\x80 \xF0\x9F\x98\x80 \x7F"},
      {std::string("a\0x", 3), "a" + r + "x"},
      {"\x01\x02\x1B[31m", r + r + r + "[31m"},
      {"\xFF\xFE bad", r + r + " bad"},
      {"\xC0\xAF", r + r},                  // an overlong '/'
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xEF\xBF\xBE", r + r + r},          // U+FFFE
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"end \xE2\x94", "end " + r + r},     // cut short
      {"\xE2(\xA1", r + "(" + r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(plan::xml_text(c.in), c.out);
  }
}

// Names and texts go into the report whole and as XML allows them: two
// names that differ after a NUL stay two.
TEST_F(PlanTest, AHostileStepNameOrTextStaysWholeInTheReport) {
  // The doubled backslashes leave the escapes to Lua, which makes the NUL and the bytes 255 and
  // 254 itself. The C++ string stays free of NULs that way.
  load(
      "step('a\\0x', function() end)\nstep('a\\0y', function() end)\n"
      "step('\\255\\254 bad <&>\"\\' \\1\\2\\27[31m', function() fail('why \\255 \\1') end)");
  runner.at_wait(true);
  ASSERT_TRUE(runner.done());
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(plan::junit_xml(runner).c_str()), tinyxml2::XML_SUCCESS);
  std::vector<std::string> names;
  const tinyxml2::XMLElement* c = doc.FirstChildElement("testsuites")
                                      ->FirstChildElement("testsuite")
                                      ->FirstChildElement("testcase");
  for (; c; c = c->NextSiblingElement("testcase")) names.push_back(c->Attribute("name"));
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(names, (std::vector<std::string>{"a" + r + "x", "a" + r + "y",
                                             r + r + " bad <&>\"' " + r + r + r + "[31m"}));
  // The runner keeps the name as the plan gave it; the replacement happens on the way into the
  // report. The length 3 is needed because a literal without it would end at the NUL.
  EXPECT_EQ(runner.steps()[0].name, std::string("a\0x", 3));
}

TEST_F(PlanTest, GoesToMenuLinesByTheirTextsAndTypesANumberLine) {
  // The script pairs what the station sends with what the device answers: bid and DLE 0, block and
  // DLE 1, then EOT with no answer. It has to be in place before the station starts.
  linetest::Script com2(hl, {{linebytes::kEnq, linebytes::kAck0},
                             {linebytes::block("0018"), linebytes::kAck1},
                             {linebytes::kEot, ""}});
  // The closing sleep of 1 s lasts 100 waits of 10 ms, time for the exchange to finish before the
  // plan's end shuts the station down.
  run_station(R"(
    menu("GARNO 4 TISCH-BONS")
    check(number("Kellner", 7):find("7$"), "Kellner shows 7")
    menu("GARNO 4 TISCH-BONS", "BON-Anfragen")
    press("Enter")
    sleep(1)
  )");
  EXPECT_EQ(runner.status(), plan::Status::kPassed) << runner.error();
  // The station's own variable is read as well, since the text on the screen alone would not show
  // that the value was taken.
  EXPECT_EQ(station::kelact, 7);
  EXPECT_EQ(linebytes::show(com2.sent()), linebytes::show(com2.expected()));
}

// A device that goes away during an exchange: the line ends the station's
// wait as a key would, and the plan waiting on the exchange hears its result.
TEST_F(PlanTest, APlanHearsTheResultOfAnExchangeTheLineEnded) {
  bool lost = false;
  run_station(R"(
    step("query", function()
      menu("GARNO 4 TISCH-BONS", "BON-Anfragen")
      press("Enter")
      local meaning, text = wait_code(3, 5)
      check(meaning == "line lost" and text == "0018", tostring(meaning))
    end)
  )",
              [this, &lost] {
                // Called at each wait: it holds off until the station has sent something, as
                // before that there would be no exchange to end, and `lost` keeps the report to a
                // single one.
                if (lost || hl.peer(2).sent().empty()) return;  // the bid is out
                lost = true;
                platform::events::report_line(2, "/dev/pts/9", platform::events::LineState::kLost);
              });
  EXPECT_TRUE(lost);
  EXPECT_EQ(runner.status(), plan::Status::kPassed) << runner.error();
  ASSERT_EQ(runner.steps().size(), 1u);
  EXPECT_EQ(runner.steps()[0].verdict, plan::Verdict::kPassed) << runner.steps()[0].message;
  // The bid is all that went out; after the loss the station sent nothing more.
  EXPECT_EQ(linebytes::show(linebytes::kEnq), linebytes::show(hl.peer(2).sent_text()));
}

// A plan that types into one number line, the station variable behind that line, and the value it
// must hold afterwards.
struct NumberCase {
  const char* plan;
  std::int16_t* variable;
  int value;
};

class NumberLine : public PlanTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberLine, TakesTheValueAsItsKeysWouldAndSendsNothing) {
  run_station(GetParam().plan);
  EXPECT_EQ(runner.status(), plan::Status::kPassed) << runner.error();
  EXPECT_EQ(*GetParam().variable, GetParam().value);
  // Typing a number must not set off an exchange; the line is the only place where one would show.
  EXPECT_TRUE(hl.peer(2).sent().empty()) << "a record went out";
}

// The credit lines of two different menus fill the same variable, station::pluact. In the
// patterns, the space before the digits and the "$" behind them make sure the line shows the whole
// number, not one that merely ends in it.
INSTANTIATE_TEST_SUITE_P(
    CreditAndOtherLines, NumberLine,
    ::testing::Values(
        NumberCase{
            R"(menu("MIRAX neues Protokoll") check(number("Credit aufzählen", 5):find(" 5$")))",
            &station::pluact, 5},
        NumberCase{R"(menu("KAV + Prüfsumme") check(number("Credit Stk. aufz.", 42):find(" 42$")))",
                   &station::pluact, 42},
        NumberCase{R"(menu("KAV + Prüfsumme") check(number("Kellner", 12):find(" 12$")))",
                   &station::kelact, 12}));

TEST_F(PlanTest, AMenuTextThatIsNotThereNamesTheLinesThatAre) {
  run_station(R"(menu("GARNO 4 TISCH-BONS", "BON-Abfragen"))");
  // The call stands outside any step, so the error ends the run as kCannotRun and is found in
  // error(), not on a step.
  EXPECT_EQ(runner.status(), plan::Status::kCannotRun);
  EXPECT_NE(runner.error().find("t.lua:1: menu: no line \"BON-Abfragen\""), std::string::npos)
      << runner.error();
  // The wrong text is a near miss of a real line, and the list of lines that are there lets the
  // writer of a plan see the right one.
  EXPECT_NE(runner.error().find("\"BON-Anfragen\", \"BON-Senden\""), std::string::npos)
      << runner.error();
  EXPECT_TRUE(hl.peer(2).sent().empty());
}

TEST_F(PlanTest, AValueWiderThanItsNumberLineIsAnError) {
  // Typed on, the station would take "45" for "Kellner" (3 digits).
  run_station(R"(menu("GARNO 4 TISCH-BONS") number("Kellner", 12345))");
  // The value is refused whole with an error, so the plan cannot go on with a number the line has
  // cut.
  EXPECT_EQ(runner.status(), plan::Status::kCannotRun);
  EXPECT_NE(runner.error().find("t.lua:1: number: 12345 does not fit the line \"Kellner\""),
            std::string::npos)
      << runner.error();
}

}  // namespace
