// System clock in whole seconds (a controllable clock in tests).
#pragma once

namespace platform {

long seconds();

}  // namespace platform
