// The menu table and its text tables (code page 437 bytes).
#pragma once

namespace ui {

void menue_init();  // start the menu at the top level

}  // namespace ui
