// The LSV2 block protocol: one text block per exchange with ENQ, DLE '0',
// STX, text, ETX, block check character, DLE '1', EOT.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "serial/link.h"

namespace serial {

// 0 acknowledged and closed, 2 NAK, 3 any other failure.
std::int16_t tx_lsv2(const char* txt);
// 0 received; 4..8 failures. `rtx` may be null (checked, not stored);
// otherwise it holds at most `size` bytes including the NUL.
std::int16_t rx_lsv2(char* rtx, std::size_t size);

enum class Lsv2Side : std::uint8_t { kSent, kReceived };
// A result code in the status row's words (UTF-8), from the same table that
// gives the reported meaning; "fehlgeschlagen" for a code neither returns.
std::string_view lsv2_shown(Lsv2Side side, int code);

}  // namespace serial
