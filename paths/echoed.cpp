/*
 * Turns arbitrary bytes into text that a terminal shows without acting on it. One walk serves all
 * three functions: printable ASCII and well-formed UTF-8 characters pass whole, while any other
 * byte becomes \xNN and the walk moves on by that single byte. Quoting cuts first and escapes
 * afterwards, so the limit of 80 counts input bytes and the quoted text can come out longer.
 */
#include "paths/echoed.h"

#include <cstdint>

namespace paths {
namespace {

// The length of the well-formed UTF-8 character at the start of `s` that
// is not a control, or 0.
std::size_t printable_utf8(std::string_view s) {
  const auto byte = [&s](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t b = byte(0);
  std::size_t n = 0;
  std::uint32_t c = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = c << 6 | (byte(i) & 0x3Fu);
  }
  // The decoded value catches what the bit patterns let through: E0 80 80 gives 0, below 0x800,
  // and C2 9B gives 0x9B, a C1 control. Both return 0, so the caller escapes their bytes one at a
  // time.
  const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
  if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || (c >= 0x80 && c <= 0x9F))
    return 0;
  return n;
}

std::string escape(std::string_view text, bool keep_newlines) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if ((b >= 0x20 && b < 0x7F) || (keep_newlines && b == '\n')) {
      out.push_back(text[i++]);
      continue;
    }
    if (const std::size_t n = b >= 0x80 ? printable_utf8(text.substr(i)) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    out += "\\x";
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
    ++i;
  }
  return out;
}

}  // namespace

std::string escaped(std::string_view text) { return escape(text, false); }

std::string escaped_lines(std::string_view text) { return escape(text, true); }

std::string echoed(std::string_view value) {
  constexpr std::size_t kLongest = 80;
  std::size_t cut = value.size();
  if (cut > kLongest) {
    // With a two-byte character at bytes 79 and 80, value[80] is a continuation byte, so the cut
    // moves back to 79 and drops the character whole.
    cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  }
  // Appended, not concatenated: g++ -O3 takes "'" + string for an overlapping copy.
  std::string quoted = "'";
  quoted.append(escaped(value.substr(0, cut)));
  if (cut < value.size()) quoted += "\u2026";
  quoted += '\'';
  return quoted;
}

}  // namespace paths
