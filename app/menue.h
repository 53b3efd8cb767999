// The main loop: menu navigation, message dispatch, automatic requests.
#pragma once
#include <cstdint>

#include "station/family.h"

namespace app {

extern std::int16_t end;  // the loop runs while not 0

void menue();  // returns after Esc in the top menu

// The block text in rbuff: its head read into node and ident, then the
// decoder of the family whose node it is, inside the decoder frame. Returns
// that family (null: none takes the block).
const station::Family* lsv2_message();

}  // namespace app
