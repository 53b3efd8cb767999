// The menu window read back from the screen: lines from row 21, text in
// columns 59 to 78.
#pragma once
#include <string>

#include "platform/testing/headless.h"

namespace menuscreen {

inline constexpr int kMenuRow = 21, kMenuCol = 59, kMenuWidth = 20;

// Text of menu line i (from 0) as shown, 20 characters.
inline std::string shown(const platform::testing::Headless& hl, int i) {
  return hl.row(kMenuRow + i).substr(kMenuCol - 1, kMenuWidth);
}
// Number of menu rows in use: rows up to the last one that is not blank.
inline int rows_shown(const platform::testing::Headless& hl) {
  int n = 0;
  for (int i = 0; i < 27; ++i)
    if (shown(hl, i) != std::string(kMenuWidth, ' ')) n = i + 1;
  return n;
}
// Menu row i in the given colours from its first to its last text column.
inline bool coloured(const platform::testing::Headless& hl, int i, int fg, int bg) {
  for (int x = kMenuCol; x < kMenuCol + kMenuWidth; ++x)
    if (hl.fg(x, kMenuRow + i) != fg || hl.bg(x, kMenuRow + i) != bg) return false;
  return true;
}
inline bool highlighted(const platform::testing::Headless& hl, int i) {
  return coloured(hl, i, 14, 1);
}
inline bool normal(const platform::testing::Headless& hl, int i) { return coloured(hl, i, 0, 3); }

}  // namespace menuscreen
