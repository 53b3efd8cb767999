// Control characters of the line.
#pragma once
#include <cstdint>

namespace serial {

inline constexpr std::int16_t kStx = 0x02;
inline constexpr std::int16_t kEtx = 0x03;
inline constexpr std::int16_t kEot = 0x04;
inline constexpr std::int16_t kEnq = 0x05;
inline constexpr std::int16_t kDle = 0x10;
inline constexpr std::int16_t kNak = 0x15;
// What readuart returns when a key ends the wait for a character.
inline constexpr std::int16_t kKeyPressed = -2;

}  // namespace serial
