// Inside TOLV: what the family record calls, the decoder's own state and the
// message templates.
#pragma once
#include <cstdint>

namespace tolv {

// Identification bytes of the TOLV 500 terminal that sent the last message,
// echoed in the answer. Written by the decoder and the family's start values.
extern std::int16_t aprz, aknt;

void reset();   // start values of aprz and aknt
void decode();  // a TOLV 500 message in rbuff, node read

// TOLV 600 messages: the credit by mode (0 count-up, 1 cancel) with waiter,
// article and quantity bytes; the clear of the day's (0) or month's (1) totals.
extern const char* const tx_t600mes[2];
extern const char* const tx_t600cms[2];

}  // namespace tolv
