#include "host/render.h"

#include <algorithm>

#include "platform/cp437.h"

namespace host {

int ansi_colour(int pc) {
  // PC: black blue green cyan red magenta brown grey
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7];
}

CellStyle style_of(std::uint8_t attr, bool sixteen_colours) {
  CellStyle s;
  const int fg = attr & 0x0F;
  s.bg = ansi_colour((attr >> 4) & 0x07);
  s.blink = (attr & 0x80) != 0;
  if (sixteen_colours) {
    s.fg = ansi_colour(fg) + (fg & 8);
  } else {
    s.fg = ansi_colour(fg);
    s.bold = (fg & 8) != 0;
  }
  return s;
}

Renderer::Renderer(Surface& surface, bool sixteen_colours) : surface_(surface) {
  for (int a = 0; a < 256; ++a) {
    styles_[static_cast<std::size_t>(a)] = style_of(static_cast<std::uint8_t>(a), sixteen_colours);
  }
}

bool Renderer::draw(const platform::Video& video) {
  const int rows = std::clamp(video.rows, 1, platform::kMaxRows);
  const int cursor_row = std::clamp(video.cursor_y, 1, rows) - 1;
  const int cursor_col = std::clamp(video.cursor_x, 1, platform::kColumns) - 1;
  const bool cursor_same =
      cursor_row == cursor_row_ && cursor_col == cursor_col_ && video.cursor == shape_;
  if (valid_ && video.generation == generation_ && rows == rows_ && cursor_same) return false;

  bool drawn = false;
  static const platform::Cell kBlank{};
  static const std::array<platform::Cell, platform::kColumns> kBlankRow = [] {
    std::array<platform::Cell, platform::kColumns> row;
    row.fill(kBlank);
    return row;
  }();
  for (int r = 0; r < platform::kMaxRows; ++r) {
    // Most rows are as they were: a row compares as memory first.
    const platform::Cell* now = r < rows ? video.cells[r].data() : kBlankRow.data();
    if (valid_ && platform::same_cells(now, shadow_[r].data(), platform::kColumns)) continue;
    for (int c = 0; c < platform::kColumns; ++c) {
      const platform::Cell& cell = r < rows ? video.cells[r][c] : kBlank;
      platform::Cell& old = shadow_[r][c];
      if (valid_ && old == cell) continue;
      surface_.put(r, c, platform::cp437_to_unicode(cell.ch), styles_[cell.attr]);
      old = cell;
      drawn = true;
    }
  }
  if (drawn || !valid_ || !cursor_same) {
    surface_.cursor(cursor_row, cursor_col, video.cursor);
    surface_.flush();
    drawn = true;
  }
  valid_ = true;
  generation_ = video.generation;
  rows_ = rows;
  cursor_row_ = cursor_row;
  cursor_col_ = cursor_col;
  shape_ = video.cursor;
  return drawn;
}

}  // namespace host
