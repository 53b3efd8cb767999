#include "serial/link.h"
#include "serial/monitor.h"
#include "tolv/internal.h"
#include "tolv/tolv.h"

namespace tolv {

namespace {
constexpr std::int16_t kTolv500Node = 55;
}  // namespace

const station::Family family = {
    .name = "TOLV",
    .reset = reset,
    .protokoll = serial::kProtokollLsv2,
    .block_node = kTolv500Node,
    .decode_block = decode,
    .char_event = 0,
    .decode_chars = nullptr,
    .charout = serial::LSV2_Charout,
    .auto_mode = 0,
    .auto_request = nullptr,
    .record_check = false,
};

}  // namespace tolv
