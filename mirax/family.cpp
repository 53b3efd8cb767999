/*
 * Registers MIRAX with the station as one constant record, joining its protocol number, event,
 * decoder, output routine and poll; unused hooks stay null.
 */
#include "mirax/internal.h"
#include "mirax/mirax.h"
#include "serial/monitor.h"

namespace mirax {

const station::Family family = {
    .name = "MIRAX",
    .reset = nullptr,
    .protokoll = kProtokoll,
    .block_node = station::kNoBlocks,
    .decode_block = nullptr,
    .char_event = kEvent,
    .decode_chars = decode,
    .charout = serial::MIRAX_Charout,
    .auto_mode = kAutoMode,
    .auto_request = poll,
    .record_check = false,
};

}  // namespace mirax
