/*
 * Reads a menu window's live line store, table and rectangle without copying.
 */
#include "ui/menu_view.h"

#include <algorithm>
#include <cstring>

#include "console/windows.h"

namespace ui {

std::string_view MenuView::text(std::size_t i) const {
  return {w_.A[i].a, strnlen(w_.A[i].a, kLineSize)};
}

// The table's closing level 0 marker keeps p + 1 readable for the last line.
bool MenuView::opens(std::size_t i) const { return w_.M[w_.A[i].p + 1].dir > w_.M[w_.n].dir; }

int MenuView::width() const {
  const console::WINCOL& c = console::wind[w_.w];
  // Inclusive edges less two blank columns: 1 to 80 gives 78.
  return std::max(0, c.r - c.l - 1);
}

MenuView active_menu() { return MenuView(awin); }

}  // namespace ui
