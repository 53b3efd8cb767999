// The main loop: menu navigation, message dispatch, automatic requests.
#pragma once
#include <cstdint>

namespace app {

extern std::int16_t end;  // the loop runs while not 0

void menue();  // returns after Esc in the top menu

}  // namespace app
