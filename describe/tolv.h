// TOLV texts in words, either direction: a terminal's bookings and table
// requests, the station's acknowledgements and table answers, credits and
// clear-totals commands. The texts are hexadecimal digit pairs, one byte
// each, numbers low byte first; a terminal's own messages begin with 0x55.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace describe {

std::string tolv_meaning(std::string_view text);

// The bytes of a TOLV text; nothing if a pair is not hexadecimal.
std::optional<std::string> tolv_bytes(std::string_view text);
// Byte i, and the word low byte first at i; 0 past the end.
unsigned tolv_byte(const std::string& bytes, std::size_t i);
unsigned tolv_word(const std::string& bytes, std::size_t i);

}  // namespace describe
