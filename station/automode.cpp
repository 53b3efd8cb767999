/*
 * Sets or clears the three repeat variables together; while a mode is on, the argument is ignored.
 */
#include "station/automode.h"

#include "console/keys.h"
#include "station/state.h"

namespace station {

void switch_auto(std::int16_t mode) {
  if (anfrmode != 0) {
    repwert = 0;
    reptime = 0;
    anfrmode = 0;
  } else {
    repwert = console::kEvRepeat;
    reptime = 1;
    anfrmode = mode;
  }
}

}  // namespace station
