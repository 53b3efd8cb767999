// Inside GARNO 4: what the family record and the decoder call.
#pragma once
#include <cstdint>

namespace garno {

// The anfrmode value of the automatic bon query.
inline constexpr std::int16_t kAutoMode = 1;

void bon_query();  // "0018", as the automatic mode sends it
void decode();     // a received GARNO 4 message in rbuff, node and ident read

}  // namespace garno
