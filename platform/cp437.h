// Code page 437, the PC's character set, and Unicode.
#pragma once
#include <cstdint>

namespace platform {

// Glyph for a code page 437 byte as the PC shows it: 0x00 blank, 0x01-0x1F
// the symbols, 0x7F the house, box drawing and accented letters above.
char32_t cp437_to_unicode(std::uint8_t code);

// Code page 437 byte for a typed character, or -1 when it has none.
// 0x00 has no reverse (a typed space is 0x20).
int unicode_to_cp437(char32_t ch);

}  // namespace platform
