// Drawing video memory onto a terminal: the PC's colours in curses terms,
// and a renderer that sends only the cells that changed since the last frame.
#pragma once
#include <array>
#include <cstdint>

#include "platform/video.h"

namespace host {

// PC colour number 0..7 to the curses (ANSI) colour number: the two orders
// differ in blue/red and cyan/brown.
int ansi_colour(int pc);

// How one attribute looks on a terminal; colours are curses colour numbers.
struct CellStyle {
  int fg = 7;         // 0..15 where the terminal has 16 colours, else 0..7
  int bg = 0;         // 0..7
  bool bold = false;  // stands in for the bright colours 8..15 on 8 colours
  bool blink = false;
  bool operator==(const CellStyle&) const = default;
};
CellStyle style_of(std::uint8_t attr, bool sixteen_colours);

// What the renderer draws on. Positions from 0.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual void put(int row, int col, char32_t glyph, const CellStyle& style) = 0;
  virtual void cursor(int row, int col, platform::CursorShape shape) = 0;
  virtual void flush() = 0;  // the frame is complete
};

class Renderer {
 public:
  Renderer(Surface& surface, bool sixteen_colours);
  // The next frame draws every cell (after a resize or anything else that
  // spoilt the screen).
  void invalidate() { valid_ = false; }
  // Brings the surface up to date; returns false when nothing had changed.
  // Lines below the text mode's last one are drawn blank.
  bool draw(const platform::Video& video);

 private:
  Surface& surface_;
  std::array<CellStyle, 256> styles_{};  // style_of every attribute
  bool valid_ = false;
  std::array<std::array<platform::Cell, platform::kColumns>, platform::kMaxRows> shadow_{};
  std::uint64_t generation_ = 0;
  int rows_ = 0;
  int cursor_row_ = -1, cursor_col_ = -1;
  platform::CursorShape shape_ = platform::CursorShape::Normal;
};

}  // namespace host
