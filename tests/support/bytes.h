// Line bytes for tests: the control characters, an LSV2 block with its check
// character, the XOR check of a record, and bytes shown readably.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace linebytes {

inline constexpr char ENQ = 0x05, STX = 0x02, ETX = 0x03, EOT = 0x04, DLE = 0x10, NAK = 0x15;
inline const std::string kAck0 = {DLE, '0'};
inline const std::string kAck1 = {DLE, '1'};
inline const std::string kEnq(1, ENQ), kNak(1, NAK), kEot(1, EOT);

// Exclusive OR of every byte: the KAV check character.
inline std::uint8_t xor_check(std::string_view bytes) {
  std::uint8_t x = 0;
  for (char c : bytes) x ^= static_cast<std::uint8_t>(c);
  return x;
}

// STX, the text, ETX and the block check character (XOR of the text and ETX).
inline std::string block(const std::string& text) {
  const auto bcc = static_cast<char>(xor_check(text) ^ ETX);
  std::string b(1, STX);
  b += text;
  b += ETX;
  b += bcc;
  return b;
}

// Line bytes readable in a failure message: control and high bytes as <hh>.
inline std::string show(std::string_view s) {
  std::string out;
  char buf[8];
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(c);
    } else {
      std::snprintf(buf, sizeof buf, "<%02X>", b);
      out += buf;
    }
  }
  return out;
}

}  // namespace linebytes
