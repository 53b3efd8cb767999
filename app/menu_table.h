// The whole menu tree as one table: levels and order give the windows.
#pragma once
#include "ui/menu.h"

namespace app {

// The first and the last entry are markers (level 0).
extern const ui::MENDEF M[];

void menue_init();  // start the menu at the top level

}  // namespace app
