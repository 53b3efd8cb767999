// Text helpers of the describers: formatting, fixed-width fields, amounts
// and the exclusive-or check. The simulator uses them too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace describe {

// snprintf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The unsigned decimal number written in text[pos, pos + width); nothing if
// the text is shorter or one of the characters is not a digit.
std::optional<unsigned long> decimal(std::string_view text, std::size_t pos, std::size_t width);
// The same, 0 where it is no number.
unsigned digits(std::string_view text, std::size_t pos, std::size_t width);
// Byte n of a text of hexadecimal digit pairs (characters 2n and 2n + 1).
std::optional<unsigned> hex_byte(std::string_view text, std::size_t n);

// Hundredths as "12,50" (a minus sign before negative amounts).
std::string amount(std::int64_t hundredths);

// Exclusive or of all bytes.
std::uint8_t xor_of(std::string_view bytes);

// Which side sent a record: where the words differ by direction.
enum class From : std::uint8_t { kStation, kDevice };

}  // namespace describe
