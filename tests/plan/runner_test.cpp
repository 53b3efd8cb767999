#include "plan/runner.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main.h"
#include "plan/report.h"
#include "platform/events.h"
#include "platform/machine.h"
#include "platform/testing/headless.h"
#include "station/state.h"
#include "tests/support/line.h"

namespace {

using platform::events::Event;
using platform::events::Kind;

class PlanTest : public ::testing::Test {
 protected:
  PlanTest()
      : runner({[this] { return now; }, [this](const std::string& l) { out.push_back(l); }, {}}) {
    runner.on_done = [] { platform::request_shutdown(); };
  }

  // The plan alone, resumed by hand.
  void load(const std::string& text) {
    std::string error;
    ASSERT_TRUE(runner.load_text(text, "t.lua", error)) << error;
    runner.wire(nullptr, nullptr);
  }

  // The plan driving the whole station; the clock moves 10 ms per wait,
  // and `each_wait` makes what happens meanwhile.
  void run_station(const std::string& text, std::function<void()> each_wait = {}) {
    std::string error;
    ASSERT_TRUE(runner.load_text(text, "t.lua", error)) << error;
    runner.wire(platform::key_source(), platform::idler());
    platform::set_key_source(runner.keys());
    platform::set_idler(runner.idler());
    hl.on_idle = [this, each_wait] {
      now += 10;
      if (each_wait) each_wait();
      return now < 60'000;
    };
    EXPECT_THROW(app::main(), platform::Shutdown);
    EXPECT_TRUE(runner.done());
  }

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
  plan::Runner runner;
};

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
  runner.at_wait(true);
  ASSERT_TRUE(runner.done());
  EXPECT_EQ(runner.status(), plan::Status::kPassed);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], "present: ");
  EXPECT_EQ(out[1], "2\ta-b");
}

TEST_F(PlanTest, ErrorsNameTheFileAndLineAndTheRunCannotGoOn) {
  struct Case {
    const char* plan;
    const char* error;
  };
  const Case cases[] = {
      {"step('a', function()\n  os.execute('true')\nend)", "t.lua:2: attempt to index a nil value"},
      {"\n\npress('Nosuchkey')", "t.lua:3: press: no key called \"Nosuchkey\""},
      {"fault('loud')", "t.lua:1: fault: no fault called \"loud\""},
      {"step('a', function() step('b', function() end) end)", "t.lua:1: step: a step inside"},
      {"error(42)", "t.lua:1: 42"},  // Lua places only a text itself
      {"local n = 1\nerror(n + 0.5)", "t.lua:2: 1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    plan::Runner r({[this] { return now; }, [](const std::string&) {}, {}});
    std::string error;
    ASSERT_TRUE(r.load_text(c.plan, "t.lua", error)) << error;
    r.wire(nullptr, nullptr);
    r.at_wait(true);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.status(), plan::Status::kCannotRun);
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
  }
}

TEST_F(PlanTest, ASyntaxErrorIsFoundBeforeAnythingRuns) {
  std::string error;
  EXPECT_FALSE(runner.load_text("print('x')\nstep('a', function()\n", "bad.lua", error));
  EXPECT_NE(error.find("bad.lua:3:"), std::string::npos) << error;
  EXPECT_TRUE(out.empty());
}

TEST_F(PlanTest, KeysGoOutOneAtATimeAndThePlanGoesOnAfterTheLastWasTaken) {
  load("press('Down', 'Enter')\nprint('after')");
  platform::KeySource* keys = runner.keys();
  int code = 0;
  ASSERT_TRUE(keys->next_key(code));  // the first wait starts the plan
  EXPECT_EQ(code, 0x150);
  EXPECT_TRUE(keys->holding());
  ASSERT_TRUE(keys->next_key(code));
  EXPECT_EQ(code, 13);
  EXPECT_TRUE(out.empty()) << "went on before the station had dealt with the key";
  EXPECT_FALSE(keys->next_key(code));  // the next wait: the plan goes on
  EXPECT_EQ(out, (std::vector<std::string>{"after", "0 passed, 0 failed"}));
}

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
  EXPECT_TRUE(runner.steps()[0].passed);
  EXPECT_DOUBLE_EQ(runner.steps()[0].seconds, 1.5);

  // The idle wait ends when the second step's time is up, not later.
  struct Recorder : platform::Idler {
    void idle(std::int64_t t, platform::WaitSet&) override { timeout = t; }
    std::int64_t timeout = 0;
  } inner;
  runner.wire(nullptr, &inner);
  now = 2000;
  platform::WaitSet set;
  runner.idler()->idle(-1, set);
  EXPECT_EQ(inner.timeout, 1'500'000'000);
  now = 3499;
  runner.at_wait(true);
  EXPECT_FALSE(runner.done());
  now = 3500;
  runner.at_wait(false);
  ASSERT_TRUE(runner.done());
  EXPECT_FALSE(runner.steps()[1].passed);
  EXPECT_NE(runner.steps()[1].message.find("expected a message line matching \"Kell\" within 2 s"),
            std::string::npos);
  EXPECT_EQ(runner.status(), plan::Status::kFailed);
  EXPECT_EQ(out,
            (std::vector<std::string>{"PASS  heard in time  1.50 s", "FAIL  never heard  2.00 s",
                                      "      expected a message line matching \"Kell\" within "
                                      "2 s; the window MELDUNG showed nothing",
                                      "1 passed, 1 failed"}));
}

TEST_F(PlanTest, AStepThatMustPassEndsTheRunWhenItFails) {
  load(R"(
    step("first", function() fail("no answer") end, {stop = true})
    step("second", function() end)
  )");
  runner.at_wait(true);
  ASSERT_TRUE(runner.done());
  ASSERT_EQ(runner.steps().size(), 1u);
  EXPECT_EQ(runner.aborted(), "step \"first\" failed");
  EXPECT_EQ(runner.status(), plan::Status::kFailed);
}

TEST_F(PlanTest, ASignalEndsAPlanThatNeverWaits) {
  // The plan's print stands for the signal, which comes while it computes.
  const char* const plans[] = {
      "step('busy', function() print('stop') while true do end end)",
      "step('busy', function() print('stop') while true do pcall(function() while true do end end) "
      "end end)",
      // The signal while a sort's comparison runs, where the plan cannot yield.
      "step('busy', function() local t, said = {1, 2, 3}, false table.sort(t, function(a, b) "
      "if not said then said = true print('stop') end for _ = 1, 5000 do end return a > b end) "
      "while true do end end)",
  };
  for (const char* text : plans) {
    SCOPED_TRACE(text);
    plan::Runner r({[this] { return now; },
                    [](const std::string& l) {
                      if (l == "stop") platform::request_shutdown();
                    },
                    {}});
    std::string error;
    ASSERT_TRUE(r.load_text(text, "t.lua", error)) << error;
    r.wire(nullptr, nullptr);
    r.at_wait(true);  // comes back: the station can end
    EXPECT_FALSE(r.done());
    r.abort("the station ended before the plan");
    ASSERT_EQ(r.steps().size(), 1u);
    EXPECT_FALSE(r.steps()[0].passed);
    EXPECT_EQ(r.status(), plan::Status::kFailed);
  }
}

TEST_F(PlanTest, TheJUnitReportHasEveryStepItsFailureAndWhatItHeard) {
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
  EXPECT_STREQ(suite->Attribute("name"), "t");
  EXPECT_EQ(suite->IntAttribute("tests"), 2);
  EXPECT_EQ(suite->IntAttribute("failures"), 1);
  EXPECT_EQ(suite->IntAttribute("errors"), 0);
  const tinyxml2::XMLElement* first = suite->FirstChildElement("testcase");
  EXPECT_STREQ(first->Attribute("name"), "answered");
  EXPECT_DOUBLE_EQ(first->DoubleAttribute("time"), 0.42);
  EXPECT_EQ(first->FirstChildElement("failure"), nullptr);
  ASSERT_NE(first->FirstChildElement("system-out"), nullptr);
  EXPECT_NE(std::string(first->FirstChildElement("system-out")->GetText()).find("0107000"),
            std::string::npos);
  const tinyxml2::XMLElement* second = first->NextSiblingElement("testcase");
  EXPECT_STREQ(second->Attribute("name"), "wrong <code> & more");
  ASSERT_NE(second->FirstChildElement("failure"), nullptr);
  EXPECT_STREQ(second->FirstChildElement("failure")->Attribute("message"), "expected 0, got 3");
}

TEST_F(PlanTest, GoesToMenuLinesByTheirTextsAndTypesANumberLine) {
  linetest::Script com2(hl, {{linebytes::kEnq, linebytes::kAck0},
                             {linebytes::block("0018"), linebytes::kAck1},
                             {linebytes::kEot, ""}});
  run_station(R"(
    menu("GARNO 4 TISCH-BONS")
    check(number("Kellner", 7):find("7$"), "Kellner shows 7")
    menu("GARNO 4 TISCH-BONS", "BON-Anfragen")
    press("Enter")
    sleep(1)
  )");
  EXPECT_EQ(runner.status(), plan::Status::kPassed) << runner.error();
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
                if (lost || hl.peer(2).sent().empty()) return;  // the bid is out
                lost = true;
                platform::events::report_line(2, "/dev/pts/9", platform::events::LineState::kLost);
              });
  EXPECT_TRUE(lost);
  EXPECT_EQ(runner.status(), plan::Status::kPassed) << runner.error();
  ASSERT_EQ(runner.steps().size(), 1u);
  EXPECT_TRUE(runner.steps()[0].passed) << runner.steps()[0].message;
  EXPECT_EQ(linebytes::show(linebytes::kEnq), linebytes::show(hl.peer(2).sent_text()));
}

TEST_F(PlanTest, AMenuTextThatIsNotThereNamesTheLinesThatAre) {
  run_station(R"(menu("GARNO 4 TISCH-BONS", "BON-Abfragen"))");
  EXPECT_EQ(runner.status(), plan::Status::kCannotRun);
  EXPECT_NE(runner.error().find("t.lua:1: menu: no line \"BON-Abfragen\""), std::string::npos)
      << runner.error();
  EXPECT_NE(runner.error().find("\"BON-Anfragen\", \"BON-Senden\""), std::string::npos)
      << runner.error();
  EXPECT_TRUE(hl.peer(2).sent().empty());
}

TEST_F(PlanTest, AValueWiderThanItsNumberLineIsAnError) {
  // Typed on, the station would take "45" for "Kellner" (3 digits).
  run_station(R"(menu("GARNO 4 TISCH-BONS") number("Kellner", 12345))");
  EXPECT_EQ(runner.status(), plan::Status::kCannotRun);
  EXPECT_NE(runner.error().find("t.lua:1: number: 12345 does not fit the line \"Kellner\""),
            std::string::npos)
      << runner.error();
}

}  // namespace
