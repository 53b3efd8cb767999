// A value the user gave, quoted in a message of either program.
#pragma once
#include <string>
#include <string_view>

namespace paths {

// In quotes, cut with an ellipsis to a length a message can carry (never
// inside a UTF-8 character).
std::string echoed(std::string_view value);

}  // namespace paths
