/*
 * Fills the one constant record that binds the family's reset, block decoder and automatic query
 * to LSV2 transport; input comes as whole blocks, so no character decoder is set.
 */
#include "garno/garno.h"
#include "garno/internal.h"
#include "garno/state.h"
#include "serial/link.h"
#include "serial/monitor.h"

namespace garno {

const station::Family family = {
    .name = "GARNO 4",
    .reset = reset_garno,
    .protokoll = serial::kProtokollLsv2,
    .block_node = station::kAnyOtherNode,
    .decode_block = decode,
    .char_event = 0,
    .decode_chars = nullptr,
    .charout = serial::LSV2_Charout,
    .auto_mode = kAutoMode,
    .auto_request = bon_query,
    .record_check = false,
};

}  // namespace garno
