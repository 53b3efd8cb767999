// Any Lua text as a test plan, driving the whole station on a clock that
// moves at every wait. Whatever the plan does, the run ends within its
// limits (instructions, memory, time), the runner's verdict agrees with its
// steps, and the JUnit report parses back with a testcase for each test it
// counts.
#include <tinyxml2.h>

#include <string>

#include "app/main.h"
#include "plan/report.h"
#include "plan/runner.h"
#include "platform/machine.h"
#include "support.h"

const std::size_t fuzz::kLongestInput = 512;  // a plan of a few steps

namespace {

constexpr std::int64_t kWaitMs = 50;  // what each wait of the station takes
constexpr std::int64_t kRunMs = 20'000;

std::int64_t g_now = 0;

// Time passes at each wait; past the run's limit the runner has ended, and
// the station's next wait ends the input.
class Clockwork : public platform::Idler {
 public:
  void idle(std::int64_t, platform::WaitSet&) override { tick(); }
  void pass(std::int64_t, platform::WaitSet&) override { tick(); }

 private:
  static void tick() {
    g_now += kWaitMs;
    if (g_now > 2 * kRunMs) throw fuzz::Done{};
  }
};

void check_report(const plan::Runner& runner) {
  const std::string xml = plan::junit_xml(runner);
  tinyxml2::XMLDocument doc;
  FUZZ_CHECK(doc.Parse(xml.c_str(), xml.size()) == tinyxml2::XML_SUCCESS, xml);
  const tinyxml2::XMLElement* suites = doc.FirstChildElement("testsuites");
  FUZZ_CHECK(suites != nullptr);
  const tinyxml2::XMLElement* suite = suites->FirstChildElement("testsuite");
  FUZZ_CHECK(suite != nullptr);
  int cases = 0, failed = 0;
  for (const tinyxml2::XMLElement* c = suite->FirstChildElement("testcase"); c;
       c = c->NextSiblingElement("testcase")) {
    ++cases;
    if (c->FirstChildElement("failure") || c->FirstChildElement("error")) ++failed;
  }
  FUZZ_CHECK(suite->IntAttribute("tests", -1) == cases, xml);
  FUZZ_CHECK(suite->IntAttribute("failures") + suite->IntAttribute("errors") == failed, xml);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Run run(nullptr, false);  // app::main starts the station itself
  g_now = 0;
  Clockwork clock;
  plan::Runner runner({[] { return g_now; }, [](const std::string&) {}, {}});
  runner.set_limits({.instructions = 2'000'000, .memory = std::size_t(8) << 20, .run_ms = kRunMs});
  std::string error;
  if (!runner.load_text(std::string(reinterpret_cast<const char*>(data), size), "fuzz.lua",
                        error)) {
    FUZZ_CHECK(!error.empty(), "a plan refused without a reason");
    return 0;
  }
  runner.wire(nullptr, &clock);
  runner.on_done = [] { platform::request_shutdown(); };
  platform::KeySource* keys = platform::key_source();
  platform::Idler* idler = platform::idler();
  platform::set_key_source(runner.keys());
  platform::set_idler(runner.idler());
  try {
    app::main();
  } catch (const fuzz::Done&) {
  } catch (const platform::Shutdown&) {
  }
  platform::set_key_source(keys);
  platform::set_idler(idler);
  FUZZ_CHECK(runner.done(), "the run went on past its time");
  const plan::Status status = runner.status();
  bool all_passed = runner.aborted().empty();
  for (const plan::StepResult& s : runner.steps()) all_passed = all_passed && s.passed;
  FUZZ_CHECK((status == plan::Status::kCannotRun) == !runner.error().empty());
  FUZZ_CHECK(status == plan::Status::kCannotRun || (status == plan::Status::kPassed) == all_passed);
  check_report(runner);
  return 0;
}
