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
#include "platform/events.h"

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

// Characters put into a view that need not be the current one (a monitor
// writes many characters into one window in a row): aim() once at the
// view's cursor, then put_at() for each character. The checks of the view
// are made once: the lane they open holds while nothing has changed the
// current view, its cursor, the attribute, the text mode or the watched
// window's line since, and until the next aim(). `tag` (0 or more) says
// whose it is.
// False where the text mode's rows are not the view's or the cursor is
// outside it.
bool aim(const View& view, int tag);

namespace detail {

struct Lane {
  Cell* at = nullptr;   // the next cell
  Cell* end = nullptr;  // the view's last column there; null: the lane no longer holds
  int y = 0;            // absolute
  // Whose, where no character needs a note to the watched window's line.
  int tag = -1;
  // Whose, where the view is the watched window and a character in another
  // attribute than `quiet` (0x100: none yet) is noted on its line.
  int noted_tag = -1;
  std::uint16_t quiet = 0;
};
extern Lane g_lane;
extern Video g_video;

}  // namespace detail

// The lane holds no longer: done at every change to the current view, the
// cursor, the attribute, the text mode or the watched window's line, and
// by a window switch above the console.
inline void close_lane() { detail::g_lane.end = nullptr; }

// Whether the last aim() was tag's.
inline bool aimed(int tag) { return detail::g_lane.tag == tag || detail::g_lane.noted_tag == tag; }

// A printable character (not a control putch acts on) put into tag's lane
// in `attr`: the cells and the reported lines are those of making the view
// current, textattr(attr), putch(c) and going back; the lane moves on. The
// current view and its cursor stay. False, and nothing done, where the
// character would wrap (the view's last column) or the lane is not tag's
// or no longer holds.
bool put_at(int tag, std::uint8_t attr, std::uint8_t c);

// put_at for a character from the blank up where nothing but the cell is
// to be done (the watched window's line needs no note); false, and nothing
// done, where put_at has more to do or would not put c. Without a call: a
// monitor writes each character it shows through here.
inline bool put_plain(int tag, std::uint8_t attr, std::uint8_t c) {
  detail::Lane& lane = detail::g_lane;
  if (!lane.end || lane.at >= lane.end || c < ' ') return false;
  // Whether anyone listens is asked where a note would change anything: a
  // listener comes and goes without the console.
  if (lane.tag != tag &&
      (lane.noted_tag != tag || (lane.quiet != attr && events::anyone_listening()))) {
    return false;
  }
  *lane.at++ = Cell{c, attr};
  // A change, as the cursor's way there and back is: the machine tells a
  // program that shows what it reads from one that idles by it.
  ++detail::g_video.generation;
  return true;
}

}  // namespace platform
