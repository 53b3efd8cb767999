#include "ui/action.h"

#include <cstdio>

#include "console/keys.h"
#include "station/ttst.h"

namespace ui {

void copy_line(char* A, const char* text) { std::snprintf(A, kLineSize, "%s", text ? text : ""); }

void pass_on() { console::ungetf(station::ttst()); }

}  // namespace ui
