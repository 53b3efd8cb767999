// The command line parser with any words. Checked: a mistake always says
// what is wrong; what is accepted names every port in a form that parses
// back to the same wiring, and no two ports lead to one place (a simulated
// device has a line of its own on each).
#include "main/options.h"

#include <string>
#include <vector>

#include "support.h"

const std::size_t fuzz::kLongestInput = 4096;  // the libFuzzer default

namespace {

using Kind = cli::PortWiring::Kind;

using cli::spelled;

bool parse(const std::vector<std::string>& words, cli::Options& o, std::string& e) {
  std::vector<const char*> argv{"pruefplatz"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  return cli::parse_options(static_cast<int>(argv.size()), argv.data(), o, e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Words separated by NUL, as argv holds them.
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size && words.size() <= 12; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  // Paths stay inside a directory that does not exist, so that nothing on
  // the machine is looked at beyond a failed lookup.
  for (std::string& w : words) {
    for (const char* prefix : {"pty:", "--com1=", "--com2=", "--com3=", "--com4=", ""}) {
      const std::string p(prefix);
      if (w.compare(0, p.size(), p) == 0 && w.size() > p.size() && w[p.size()] == '/') {
        w.insert(p.size(), "/nonexistent-fuzz");
        break;
      }
    }
  }
  cli::Options o;
  std::string error;
  if (!parse(words, o, error)) {
    FUZZ_CHECK(!error.empty(), "refused without a reason");
    return 0;
  }
  FUZZ_CHECK(error.empty());
  std::vector<std::string> again;
  for (std::size_t i = 0; i < o.com.size(); ++i) {
    const auto& w = o.com[i];
    FUZZ_CHECK((w.kind == Kind::None) == w.path.empty(), "port " + std::to_string(i + 1));
    if (w.kind != Kind::None) again.push_back("--com" + std::to_string(i + 1) + "=" + spelled(w));
    for (std::size_t j = 0; j < i; ++j) {
      // A simulated device gets a line of its own on each port; a server's
      // HOST:PORT is no path on this machine; a capture may be played on two.
      const bool sim = w.kind == Kind::Sim || o.com[j].kind == Kind::Sim;
      const bool replays = w.kind == Kind::Replay && o.com[j].kind == Kind::Replay;
      const auto net = [](Kind k) { return k == Kind::Rfc2217 || k == Kind::Tcp; };
      const bool apart = sim || replays || net(w.kind) != net(o.com[j].kind);
      FUZZ_CHECK(w.kind == Kind::None || apart || o.com[j].path != w.path, "two ports, one path");
    }
  }
  if (o.help) again.push_back("--help");
  cli::Options back;
  FUZZ_CHECK(parse(again, back, error), error);
  for (std::size_t i = 0; i < o.com.size(); ++i) {
    FUZZ_CHECK(back.com[i].kind == o.com[i].kind && back.com[i].path == o.com[i].path,
               "parsed back differently");
  }
  FUZZ_CHECK(back.help == o.help);
  return 0;
}
