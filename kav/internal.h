// Inside KAV: what the family record calls.
#pragma once

namespace kav {

void poll();    // "E" without a check character, shown in the receive monitor
void decode();  // the characters waiting in the receive ring

}  // namespace kav
