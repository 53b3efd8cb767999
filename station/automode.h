// The automatic request mode shared by the bon queries of GARNO 4, MIRAX
// and KAV: one switch for all, so that any of them turns off whichever mode
// is on.
#pragma once
#include <cstdint>

namespace station {

// Off when a mode is on (any family's); else on in `mode` with the repeat
// event every interval of one second.
void switch_auto(std::int16_t mode);

}  // namespace station
