// The event poll: keys, received messages and the repeat timer as one stream.
#pragma once
#include <cstdint>

namespace app {

inline constexpr std::int16_t kEvLsv2 = 0x100;
inline constexpr std::int16_t kEvMirax = 0x101;
inline constexpr std::int16_t kEvKav = 0x102;
inline constexpr std::int16_t kEvRepeat = 0x178;
inline constexpr std::int16_t kEvRedraw = 0x200;

std::int16_t ttst();

}  // namespace app
