#include "ui/action.h"

#include <cstring>

#include "console/keys.h"
#include "station/ttst.h"

namespace ui {

// What snprintf with "%s" makes of it, without a format to read: the menu
// copies its fixed texts at every pass.
void copy_line(char* A, const char* text) {
  const char* t = text ? text : "";
  const std::size_t n = strnlen(t, kLineSize - 1);
  std::memmove(A, t, n);
  A[n] = '\0';
}

void fixed_line(char* A, const char* text) {
  copy_line(A, text);
  keep_fixed_text(A);
}

void pass_on() { console::ungetf(station::ttst()); }

}  // namespace ui
