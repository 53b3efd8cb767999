/*
 * Fills in the record through which the rest of the station reaches KAV: its decoder, automatic
 * poll, output routine and protocol number.
 */
#include "kav/internal.h"
#include "kav/kav.h"
#include "serial/monitor.h"

namespace kav {

const station::Family family = {
    .name = "KAV",
    .reset = nullptr,
    .protokoll = kProtokoll,
    .block_node = station::kNoBlocks,
    .decode_block = nullptr,
    .char_event = kEvent,
    .decode_chars = decode,
    .charout = serial::MIRAX_Charout,
    .auto_mode = kAutoMode,
    .auto_request = poll,
    .record_check = true,
};

}  // namespace kav
