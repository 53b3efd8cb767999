// GARNO 4's own working state; reset_garno() gives the start values.
#pragma once
#include <cstdint>

namespace garno {

extern std::int16_t timode;       // table answers: 0 from the memory, 1..9 forced (tischant)
extern std::int16_t tiopenmode;   // table request: 0 TEST, 1 MAKE, 2 MAKE2 (tiopen)
extern std::int16_t ticlearmode;  // table data operation 0..3 (ticlear)
extern std::int16_t sendcnt;      // counter 0..7 carried in each bon sent (BonSend)
extern std::int16_t boncrdmod;    // send entry: 0 bon, 1 credit (BonSend)

// Written by the decoder only.
extern std::uint32_t sum;                // sum of the last table answer received
extern std::int32_t ls1, ls2, ls3, ls4;  // report columns and their sums
extern std::int32_t xs1, xs2, xs3, xs4;  // one report row
extern std::int16_t nobon;               // the no-bons line was shown, and no bon since

// The start values; the table memory empty.
void reset_garno();

}  // namespace garno
