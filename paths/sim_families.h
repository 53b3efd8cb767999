// The devices the simulator plays, by the word that names each on the
// command line of either program.
#pragma once
#include <string>
#include <string_view>

namespace paths {

inline constexpr std::string_view kSimFamilies[] = {"garno", "tolv500", "tolv600", "mirax", "kav"};

bool is_sim_family(std::string_view word);
// The words as a message lists them: "garno, tolv500, tolv600, mirax or kav".
std::string sim_families_spelled();

}  // namespace paths
