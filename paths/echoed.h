// A value the user gave, quoted in a message of either program.
#pragma once
#include <string>
#include <string_view>

namespace paths {

// In quotes, cut with an ellipsis to a length a message can carry (never
// inside a UTF-8 character), escaped as escaped() does.
std::string echoed(std::string_view value);

// `text` with every byte a terminal could take for a control written as
// \xNN: C0 controls (a newline too), DEL, C1 controls (also as UTF-8), and
// bytes that are not UTF-8. Everything else stays as it is.
std::string escaped(std::string_view text);
// The same with the newlines kept: a message of several lines as a
// program writes it.
std::string escaped_lines(std::string_view text);

}  // namespace paths
