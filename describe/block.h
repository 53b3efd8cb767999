// A block's text in words, whichever of the two block families it is from:
// TOLV texts carry the terminal's mark 55 40 at their head or, to a
// terminal, after its two address bytes; every other text is read as
// GARNO 4's.
#pragma once
#include <string>
#include <string_view>

namespace describe {

std::string block_meaning(std::string_view text);

}  // namespace describe
