// Small text helpers of the simulator: formatting, fixed-width fields, the
// check characters, and how bytes are shown in the log.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// snprintf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The unsigned decimal number written in text[pos, pos + width); nothing if
// the text is shorter or one of the characters is not a digit.
std::optional<unsigned long> decimal(std::string_view text, std::size_t pos, std::size_t width);
// Byte n of a text of hexadecimal digit pairs (characters 2n and 2n + 1).
std::optional<unsigned> hex_byte(std::string_view text, std::size_t n);

// Hundredths as "12,50" (a minus sign before negative amounts).
std::string amount(std::int64_t hundredths);

// Exclusive or of all bytes.
std::uint8_t xor_of(std::string_view bytes);

// Bytes as a user reads them in the log: printable ASCII as it is, every
// other byte as <XX>; a long text is cut after `limit` characters with its
// length named.
std::string shown(std::string_view bytes, std::size_t limit = 64);

}  // namespace sim
