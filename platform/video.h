// Video memory of the text screen: 50 rows of 80 cells, each a code page 437
// byte and an attribute (text colour bits 0-3 and blink bit 7, background
// bits 4-6). Only the console writes it; the renderer only reads it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/conio.h"

namespace platform {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Cells are plain bytes: runs of them compare as memory.
static_assert(std::has_unique_object_representations_v<Cell> && sizeof(Cell) == 2);

// Whether the n cells from a and from b are the same. (memcmp: a loop here
// pays a sanitizer check per word in the checked builds.)
inline bool same_cells(const Cell* a, const Cell* b, std::size_t n) {
  return n == 0 || std::memcmp(a, b, n * sizeof(Cell)) == 0;
}

inline constexpr int kColumns = 80;
inline constexpr int kMaxRows = 50;

struct Video {
  std::array<std::array<Cell, kColumns>, kMaxRows> cells{};
  int rows = 25;     // 25 or 50, by the text mode
  int cursor_x = 1;  // absolute, from 1
  int cursor_y = 1;
  CursorShape cursor = CursorShape::Normal;
  std::uint64_t generation = 0;  // bumped at every change; lets the renderer skip idle frames
};

const Video& video();

}  // namespace platform
