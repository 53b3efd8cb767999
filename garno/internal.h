// Inside GARNO 4: what the family record, the actions and the decoder share.
#pragma once
#include <cstdint>

namespace garno {

// The anfrmode value of the automatic bon query.
inline constexpr std::int16_t kAutoMode = 1;

void bon_query();  // "0018", as the automatic mode sends it
void decode();     // a received GARNO 4 message in rbuff, node and ident read

// Copies `text` into tbuff and sends it as one block; the exchange's result.
std::int16_t send_text(const char* text);
// Formats into tbuff and sends it as one block; the exchange's result.
std::int16_t send_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A 16-bit field as a "%u" conversion shows it: 0..65535.
inline unsigned u16(std::int16_t v) { return static_cast<std::uint16_t>(v); }

}  // namespace garno
