// The active menu window as something that watches the menu reads it: its
// lines, the current one, and which of them open a submenu. It changes
// nothing and is good until the menu does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/menu.h"

namespace ui {

class MenuView {
 public:
  explicit MenuView(std::int16_t nr) : nr_(nr), w_(win[nr]) {}

  std::int16_t number() const { return nr_; }  // in `win`
  bool top() const { return w_.wb == 0; }      // the top menu: no parent
  std::int16_t current() const { return w_.a; }
  std::size_t size() const { return w_.A.size(); }
  // A line's text as it stands (code page 437), up to its terminator.
  std::string_view text(std::size_t i) const;
  // Whether a line heads a submenu: the entry after it is a level deeper.
  bool opens(std::size_t i) const;
  // The text width of the screen window that shows it; a longer text is cut.
  int width() const;

 private:
  std::int16_t nr_;
  const WINDEF& w_;
};

// The menu window that has the keys.
MenuView active_menu();

}  // namespace ui
