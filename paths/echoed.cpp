#include "paths/echoed.h"

namespace paths {

std::string echoed(std::string_view value) {
  constexpr std::size_t kLongest = 80;
  std::size_t cut = value.size();
  if (cut > kLongest) {
    cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  }
  // Appended, not concatenated: g++ -O3 takes "'" + string for an overlapping copy.
  std::string quoted = "'";
  quoted.append(value.substr(0, cut));
  if (cut < value.size()) quoted += "\u2026";
  quoted += '\'';
  return quoted;
}

}  // namespace paths
