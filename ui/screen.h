// The screen frame and its four fixed windows, each continuing its output
// where it last stopped.
#pragma once
#include <cstdint>

namespace ui {

struct WINCOL {
  std::int16_t x, y;        // own cursor, relative, from 1
  std::int16_t l, t, r, b;  // rectangle on the screen, inclusive
  std::int16_t bc, tc;      // background and text colour
};

extern WINCOL wind[4];
extern std::int16_t awind;  // active window

void scr_init();
void win_init(std::int16_t nr, std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b,
              std::int16_t bc, std::int16_t tc);
void win_color(std::int16_t nr);
void win_clear(std::int16_t nr);
void win_change(std::int16_t nr);
void crsr(std::int16_t i);

}  // namespace ui
