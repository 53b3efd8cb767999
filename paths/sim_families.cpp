/*
 * Matches a word exactly, case included, against the family array and spells that same array for
 * messages.
 */
#include "paths/sim_families.h"

#include <algorithm>
#include <iterator>

namespace paths {

bool is_sim_family(std::string_view word) {
  return std::find(std::begin(kSimFamilies), std::end(kSimFamilies), word) !=
         std::end(kSimFamilies);
}

std::string sim_families_spelled() {
  std::string out;
  const std::size_t n = std::size(kSimFamilies);
  for (std::size_t i = 0; i < n; ++i) {
    // Of five words, index 4 gets " or ", 1 to 3 a comma.
    if (i > 0) out += i + 1 == n ? " or " : ", ";
    out += kSimFamilies[i];
  }
  return out;
}

}  // namespace paths
