// GARNO 4's own working state; reset_garno() gives the start values.
#pragma once
#include <cstdint>

namespace garno {

extern std::int16_t timode;       // table answers: 0 from the memory, 1..9 forced (tischant)
extern std::int16_t tiopenmode;   // table request: 0 TEST, 1 MAKE, 2 MAKE2 (tiopen)
extern std::int16_t ticlearmode;  // table data operation 0..3 (ticlear)
extern std::int16_t sendcnt;      // counter 0..7 carried in each bon sent (BonSend)
extern std::int16_t boncrdmod;    // send entry: 0 bon, 1 credit (BonSend)

void reset_garno();

}  // namespace garno
