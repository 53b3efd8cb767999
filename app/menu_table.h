// The whole menu tree as one table: levels and order give the windows.
#pragma once
#include "ui/menu.h"

namespace app {

inline constexpr int kMenuEntries = 67;
// 0 and 66 are the markers.
extern const ui::MENDEF M[kMenuEntries];

void menue_init();  // start the menu at the top level

}  // namespace app
