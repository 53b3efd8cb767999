// What a simulated device tells its user: one line per message it sent or
// received, decoded, and notes on what it checked or gave up. The sink adds
// the timestamp (the program) or keeps the lines (the tests).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace sim {

class Log {
 public:
  using Sink = std::function<void(const std::string& line)>;
  explicit Log(Sink sink) : sink_(std::move(sink)) {}

  // The raw message as `shown` gives it, then what it means.
  void received(std::string_view raw, std::string_view meaning) { line("<- ", raw, meaning); }
  void sent(std::string_view raw, std::string_view meaning) { line("-> ", raw, meaning); }
  void note(std::string_view text) { sink_("   " + std::string(text)); }

 private:
  void line(const char* arrow, std::string_view raw, std::string_view meaning);
  Sink sink_;
};

}  // namespace sim
