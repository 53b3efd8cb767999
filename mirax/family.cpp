#include "console/keys.h"
#include "mirax/internal.h"
#include "mirax/mirax.h"

namespace mirax {

const station::Family family = {
    "MIRAX", nullptr, station::kNoBlocks, nullptr, console::kEvMirax, decode, kAutoMode, poll,
};

}  // namespace mirax
