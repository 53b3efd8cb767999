/*
 * Renders raw bytes as one printable log string, stopping at the limit.
 */
#include "sim/text.h"

namespace sim {

std::string shown(std::string_view bytes, std::size_t limit) {
  std::string out;
  const std::size_t n = bytes.size() > limit ? limit : bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, so that 0x80 prints as <80> even where char is signed.
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(static_cast<char>(b));
    } else {
      out += format("<%02X>", b);
    }
  }
  if (n < bytes.size()) out += format("... (%zu characters)", bytes.size());
  return out;
}

}  // namespace sim
