/*
 * Builds the describers' strings and reads fixed-width fields out of record texts. The readers
 * differ in how they treat a bad field: decimal and hex_byte return nothing, while digits turns
 * that into 0.
 */
#include "describe/text.h"

#include <cstdarg>
#include <cstdio>

namespace describe {

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    // n leaves out the terminator that vsnprintf writes, so room for it is added here and cut off
    // afterwards.
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

std::optional<unsigned long> decimal(std::string_view text, std::size_t pos, std::size_t width) {
  // pos is compared first because text.size() - pos would wrap round for a pos past the end.
  if (width == 0 || pos > text.size() || text.size() - pos < width) return std::nullopt;
  unsigned long value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value;
}

unsigned digits(std::string_view text, std::size_t pos, std::size_t width) {
  // The caller cannot tell a written 0 from an unreadable field.
  return static_cast<unsigned>(decimal(text, pos, width).value_or(0));
}

std::optional<unsigned> hex_byte(std::string_view text, std::size_t n) {
  if (text.size() < 2 * n + 2) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 2 * n; i < 2 * n + 2; ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    // The high digit comes first: "B5" gives 11 * 16 + 5 = 181.
    value = value * 16 + digit;
  }
  return value;
}

std::string amount(std::int64_t hundredths) {
  // Negating as unsigned keeps even the lowest int64_t defined. The sign is printed apart, so -5
  // still gives "-0,05".
  const std::uint64_t magnitude = hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths)
                                                 : static_cast<std::uint64_t>(hundredths);
  return format("%s%llu,%02llu", hundredths < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100),
                static_cast<unsigned long long>(magnitude % 100));
}

std::uint8_t xor_of(std::string_view bytes) {
  std::uint8_t x = 0;
  for (const char c : bytes) x ^= static_cast<std::uint8_t>(c);
  return x;
}

}  // namespace describe
