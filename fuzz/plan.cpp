// Any Lua text as a test plan, driving the whole station on a clock that
// moves at every wait. Whatever the plan does, the run ends within its
// limits (instructions, memory, time), and the JUnit report is valid UTF-8
// of what XML allows and parses back with a testcase per step, each with its
// verdict, and the counts of them.
#include <tinyxml2.h>

#include <cstdint>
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

// Valid UTF-8 of only the characters XML allows: what a CI server's parser
// takes.
bool xml_text(const std::string& text, std::string& where) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
    if (n == 0 || i + n > text.size()) {
      where = "a byte " + std::to_string(b) + " at " + std::to_string(i);
      return false;
    }
    std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto f = static_cast<unsigned char>(text[i + k]);
      if ((f >> 6) != 2) {
        where = "a cut sequence at " + std::to_string(i);
        return false;
      }
      c = c << 6 | (f & 0x3F);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    if (c < kLeast[n] || !allowed) {
      where = "character " + std::to_string(c) + " at " + std::to_string(i);
      return false;
    }
    i += n;
  }
  return true;
}

// The report read back: a testcase per step in the run's order, each with
// the element of its verdict, and the suite's counts those of its testcases.
void check_report(const plan::Runner& runner) {
  const std::string xml = plan::junit_xml(runner);
  std::string where;
  FUZZ_CHECK(xml_text(xml, where), where);
  tinyxml2::XMLDocument doc;
  FUZZ_CHECK(doc.Parse(xml.c_str(), xml.size()) == tinyxml2::XML_SUCCESS, xml);
  const tinyxml2::XMLElement* suites = doc.FirstChildElement("testsuites");
  FUZZ_CHECK(suites != nullptr);
  const tinyxml2::XMLElement* suite = suites->FirstChildElement("testsuite");
  FUZZ_CHECK(suite != nullptr);
  static constexpr const char* kElement[] = {nullptr, "failure", "error", "skipped"};
  int counted[4] = {};
  std::size_t i = 0;
  for (const tinyxml2::XMLElement* c = suite->FirstChildElement("testcase"); c;
       c = c->NextSiblingElement("testcase"), ++i) {
    FUZZ_CHECK(i < runner.steps().size(), "a testcase that is no step");
    const auto v = static_cast<std::size_t>(runner.steps()[i].verdict);
    ++counted[v];
    for (std::size_t k = 1; k < 4; ++k) {
      FUZZ_CHECK((c->FirstChildElement(kElement[k]) != nullptr) == (k == v), xml);
    }
  }
  FUZZ_CHECK(i == runner.steps().size(), "a step that is no testcase");
  FUZZ_CHECK(suite->IntAttribute("tests", -1) == static_cast<int>(i), xml);
  FUZZ_CHECK(suite->IntAttribute("failures", -1) == counted[1], xml);
  FUZZ_CHECK(suite->IntAttribute("errors", -1) == counted[2], xml);
  FUZZ_CHECK(suite->IntAttribute("skipped", -1) == counted[3], xml);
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
  check_report(runner);
  return 0;
}
