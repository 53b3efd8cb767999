// What the KAV tests read back: the lines of the message window and of the
// monitors, and the way to the KAV submenu.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "console/windows.h"
#include "platform/testing/headless.h"
#include "tests/support/station.h"

namespace kavtest {

// Lines of the KAV submenu, from its title line 0.
inline constexpr int kTableLine = 2, kWaiterLine = 3, kArticleLine = 4, kQuantityLine = 5,
                     kPollLine = 7, kTableRecordLine = 8, kCreditLine = 9;

// Keys one run after the other.
inline std::vector<int> cat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
inline std::vector<int> times(int n, int key) { return std::vector<int>(std::size_t(n), key); }

// From the top menu to line `line` of the KAV submenu, then the keys `then`.
inline std::vector<int> to_kav(int line, const std::vector<int>& then = {}) {
  return cat(
      {times(9, stationtest::kDown), {stationtest::kEnter}, times(line, stationtest::kDown), then});
}

// The rows of fixed window nr that are not blank, without their trailing
// blanks. (Output in a window starts on its second row.)
inline std::vector<std::string> rows(const platform::testing::Headless& hl, int nr) {
  const console::WINCOL& w = console::wind[nr];
  std::vector<std::string> out;
  for (int y = w.t; y <= w.b; ++y) {
    std::string s = hl.text(w.l, y, w.r, y);
    s.erase(s.find_last_not_of(' ') + 1);
    if (!s.empty()) out.push_back(s);
  }
  return out;
}

}  // namespace kavtest
