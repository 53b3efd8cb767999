// The layout of TOLV messages: a text of hexadecimal digit pairs, one pair a
// byte, byte n at characters 2n and 2n + 1, numbers of two bytes low byte
// first. Digits go out in upper case and are read in either case.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tolv::hex {

// Where byte n of a message begins in its text.
constexpr std::size_t at(std::size_t n) { return 2 * n; }

// What goes into one digit pair: the low 8 bits, so that every field keeps
// its two digits whatever the number.
constexpr unsigned byte(int v) { return static_cast<unsigned>(v) & 0xFFu; }
constexpr unsigned low(std::int16_t v) { return byte(v); }
constexpr unsigned high(std::int16_t v) { return byte(static_cast<std::uint16_t>(v) >> 8); }

// A number of two bytes, as the 16-bit value it is kept in.
constexpr std::int16_t word(std::int16_t lo, std::int16_t hi) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(hi * 256 + lo));
}

// Reads the fields from character `pos` of `text` with "%2X%2X" (or
// "%2X%2X%2X"): up to two digits each. The variables take the fields in turn;
// one whose field is not there keeps its value, and nothing past the end of
// the text is read. Returns the number of fields read.
int scan(const char* text, std::size_t pos, std::int16_t& a, std::int16_t& b);
int scan(const char* text, std::size_t pos, std::int16_t& a, std::int16_t& b, std::int16_t& c);

}  // namespace tolv::hex
