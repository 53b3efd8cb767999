// The event poll: keys, received messages and the repeat timer as one
// stream (codes in console/keys.h).
#pragma once
#include <cstdint>

namespace station {

std::int16_t ttst();

}  // namespace station
