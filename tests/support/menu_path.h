// Menu lines found by their text, as the station shows them: a test names
// the way to a line ("MIRAX neues Protokoll", "BON-Anfragen") instead of
// counting Down presses. The texts come from the menu table's own actions,
// so a line added to the menu moves no test.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "app/menu_table.h"
#include "console/keys.h"
#include "ui/menu.h"

namespace menupath {

// A way through the menu: the headers opened one after the other from the
// top menu, and last the line itself. Each (UTF-8) is matched against the
// start of the line's text, blanks at either end ignored.
using Path = std::vector<std::string>;

// The menu's texts are code page 437; the umlauts and sharp s of a path's
// texts are turned into it.
inline std::string cp437(const std::string& utf8) {
  static const struct {
    const char* utf8;
    char cp437;
  } kLetters[] = {{"ä", '\x84'}, {"ö", '\x94'}, {"ü", '\x81'}, {"Ä", '\x8E'},
                  {"Ö", '\x99'}, {"Ü", '\x9A'}, {"ß", '\xE1'}};
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    bool done = false;
    for (const auto& l : kLetters) {
      const std::string u(l.utf8);
      if (utf8.compare(i, u.size(), u) == 0) {
        out.push_back(l.cp437);
        i += u.size();
        done = true;
        break;
      }
    }
    if (!done) out.push_back(utf8[i++]);
  }
  return out;
}

// The entry indices of the lines of the window that starts at entry n.
inline std::vector<int> window_lines(int n) {
  std::vector<int> out;
  const std::int8_t level = app::M[n].dir;
  for (int i = n; app::M[i].dir >= level; ++i)
    if (app::M[i].dir == level) out.push_back(i);
  return out;
}

// The line text of entry i, as the window's text pass writes it.
inline std::string text_of(int i) {
  char a[ui::kLineSize] = {};
  const ui::MENDEF& e = app::M[i];
  if (e.fkt) e.fkt(ui::kText, a, &e);
  a[ui::kLineSize - 1] = '\0';
  std::string s(a);
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The line (from 0) of the window that starts at entry n whose text begins
// with `text`; -1, and a failure, unless exactly one does.
inline int find_line(int n, const std::string& utf8) {
  const std::string text = cp437(utf8);
  const std::vector<int> lines = window_lines(n);
  int found = -1;
  std::string seen;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string t = text_of(lines[k]);
    seen += "\n  \"" + t + "\"";
    if (t.compare(0, text.size(), text) != 0) continue;
    if (found >= 0) {
      ADD_FAILURE() << "two menu lines begin with \"" << utf8 << "\"";
      return -1;
    }
    found = int(k);
  }
  if (found < 0) ADD_FAILURE() << "no menu line begins with \"" << utf8 << "\"; the lines:" << seen;
  return found;
}

// Where a path leads: the first entry of the last window and the line in it.
struct Place {
  int window = 1;
  int line = -1;
};

inline Place place(const Path& path) {
  Place p;
  for (std::size_t k = 0; k < path.size(); ++k) {
    p.line = find_line(p.window, path[k]);
    if (p.line < 0) return Place{p.window, -1};
    if (k + 1 < path.size()) {
      const int header = window_lines(p.window)[std::size_t(p.line)];
      if (app::M[header + 1].dir <= app::M[header].dir) {
        ADD_FAILURE() << "\"" << path[k] << "\" opens no submenu";
        return Place{p.window, -1};
      }
      p.window = header + 1;
    }
  }
  return p;
}

// The line (from 0) in its window that the path leads to.
inline int line(const Path& path) { return place(path).line; }

inline std::vector<int> downs(int n) {
  return std::vector<int>(std::size_t(n > 0 ? n : 0), console::kKeyDown);
}

// The keys from the first line of the top menu to the line: Downs to each
// header and Enter, then Downs to the line (a submenu opens on its first);
// then the keys `then`.
inline std::vector<int> keys_to(const Path& path, const std::vector<int>& then = {}) {
  std::vector<int> keys;
  for (std::size_t k = 0; k < path.size(); ++k) {
    const Path head(path.begin(), path.begin() + std::ptrdiff_t(k) + 1);
    const std::vector<int> d = downs(line(head));
    keys.insert(keys.end(), d.begin(), d.end());
    if (k + 1 < path.size()) keys.push_back(console::kKeyEnter);
  }
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Downs from one line of a window to another line of the same window.
inline std::vector<int> downs_from(const Path& from, const Path& to) {
  return downs(line(to) - line(from));
}

}  // namespace menupath
