// The device families the station speaks, in the order the main loop asks
// them: a family that names its node comes before the one that takes every
// other node.
#pragma once
#include <span>

#include "station/family.h"

namespace app {

std::span<const station::Family* const> families();

}  // namespace app
