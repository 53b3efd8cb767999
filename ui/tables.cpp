#include "ui/tables.h"

#include "app/menue.h"

namespace ui {

void menue_init() { app::end = 1; }

}  // namespace ui
