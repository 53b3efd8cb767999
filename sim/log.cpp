/*
 * Joins the arrow, the message and any meaning into one line for the sink.
 */
#include "sim/log.h"

#include "sim/text.h"

namespace sim {

void Log::line(const char* arrow, std::string_view raw, std::string_view meaning) {
  std::string out = arrow + shown(raw);
  if (!meaning.empty()) {
    out += "  ";
    out += meaning;
  }
  sink_(out);
}

}  // namespace sim
