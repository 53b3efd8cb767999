// What the KAV tests read back: the lines of the message window and of the
// monitors, and the way to the KAV submenu.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "console/windows.h"
#include "platform/testing/headless.h"
#include "tests/support/menu_path.h"
#include "tests/support/station.h"

namespace kavtest {

// Lines of the KAV submenu, from its title line 0.
inline int kav_line(const char* text) { return menupath::line({"KAV + Prüfsumme", text}); }
inline const int kTableLine = kav_line("Tisch Nr."), kWaiterLine = kav_line("Kellner"),
                 kArticleLine = kav_line("Artikel"), kQuantityLine = kav_line("Stück"),
                 kPollLine = kav_line("BON-Anfragen"),
                 kTableRecordLine = kav_line("lösche & öffne"), kCreditLine = kav_line("Credit");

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
      {menupath::keys_to({"KAV + Prüfsumme"}, {stationtest::kEnter}), menupath::downs(line), then});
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
