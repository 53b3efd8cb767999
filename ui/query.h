// The bon query line that the GARNO 4, MIRAX and KAV submenus share: the
// entry with par 0 reads "... autom" (text 1 of its table) while any
// automatic mode is on, and left or right switch the shared automatic mode:
// off when any is on, else on in the family's mode. Enter sends the line's
// request.
#pragma once
#include <cstdint>

#include "ui/menu.h"

namespace ui {

std::int16_t query_line(std::int8_t cntr, char* A, const MENDEF* m, std::int16_t mode,
                        void (*send)(const MENDEF* m));

}  // namespace ui
