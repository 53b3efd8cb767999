#include "console/keys.h"
#include "kav/internal.h"
#include "kav/kav.h"

namespace kav {

const station::Family family = {
    "KAV", nullptr, station::kNoBlocks, nullptr, console::kEvKav, decode, kAutoMode, poll,
};

}  // namespace kav
