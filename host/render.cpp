/*
 * Brings the terminal up to date with the video memory by sending only what changed.
 * Renderer::draw compares the wanted cells with a shadow of those last drawn, hands each differing
 * run to the surface, then places the cursor and flushes. CellWriter turns runs of cells into
 * terminal bytes, tracking position and attribute so that it emits only the codes needed. Its put
 * calls build up one frame, and finish closes that frame and returns the bytes.
 */
#include "host/render.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace host {

int ansi_colour(int pc) {
  // PC: black blue green cyan red magenta brown grey
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7];
}

// The low four bits are the foreground, the next three the background, the top bit blink.
// Attribute 0x1E gives background 4 and, with sixteen colours, foreground 3 + 8 = 11; with eight,
// foreground 3 and bold for the brightness.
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

namespace {

// Cells compared as the words they are.
bool same_one(const platform::Cell* a, const platform::Cell* b) {
  std::uint16_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y;
}
bool same_four(const platform::Cell* a, const platform::Cell* b) {
  std::uint64_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y;
}

}  // namespace

bool Renderer::draw(const platform::Video& video) {
  const int rows = std::clamp(video.rows, 1, platform::kMaxRows);
  const int cursor_row = std::clamp(video.cursor_y, 1, rows) - 1;
  const int cursor_col = std::clamp(video.cursor_x, 1, platform::kColumns) - 1;
  const bool cursor_same =
      cursor_row == cursor_row_ && cursor_col == cursor_col_ && video.cursor == shape_;
  // Cells are not looked at when the generation is unchanged, so whoever changes them must also
  // change the generation or the change stays off the screen.
  if (valid_ && video.generation == generation_ && rows == rows_ && cursor_same) return false;

  bool drawn = false;
  static const std::array<platform::Cell, platform::kColumns> kBlankRow = [] {
    std::array<platform::Cell, platform::kColumns> row;
    row.fill(platform::Cell{});
    return row;
  }();
  // Most rows are as they were: rows compare as memory first, a few at a
  // time.
  constexpr int kBlock = 5;
  for (int first = 0; first < platform::kMaxRows; first += kBlock) {
    const int end = std::min(first + kBlock, platform::kMaxRows);
    // Only blocks wholly within the visible rows can be skipped here; rows past the end are
    // compared with blanks below, so that a smaller screen wipes what it leaves behind.
    if (valid_ && end <= rows &&
        platform::same_cells(video.cells[first].data(), shadow_[first].data(),
                             static_cast<std::size_t>((end - first) * platform::kColumns))) {
      continue;
    }
    for (int r = first; r < end; ++r) {
      const platform::Cell* now = r < rows ? video.cells[r].data() : kBlankRow.data();
      platform::Cell* old = shadow_[r].data();
      if (!valid_) {
        surface_.put(r, 0, platform::kColumns, now);
      } else {
        if (platform::same_cells(now, old, platform::kColumns)) continue;
        int c = 0;
        while (c < platform::kColumns) {
          while (c + 4 <= platform::kColumns && same_four(now + c, old + c)) c += 4;
          while (c < platform::kColumns && same_one(now + c, old + c)) ++c;
          if (c == platform::kColumns) break;
          const int from = c;
          // Extends the run over unchanged stretches of up to bridge_ cells, since rewriting a few
          // cells can be cheaper than moving the cursor. With bridge_ 3 and changes at columns 5
          // and 8, the gap of 2 is crossed and one run from 5 up to but not including 9 is put.
          for (;;) {
            while (c < platform::kColumns && !same_one(now + c, old + c)) ++c;
            int gap = 0;
            while (gap <= bridge_ && c + gap < platform::kColumns &&
                   same_one(now + c + gap, old + c + gap)) {
              ++gap;
            }
            if (gap > bridge_ || c + gap == platform::kColumns) break;
            c += gap;  // a short stretch as it was: the run goes on over it
          }
          surface_.put(r, from, c, now);
        }
      }
      // The shadow must follow each row handed to the surface, or the next draw would compare
      // against stale cells.
      std::memcpy(old, now, sizeof(platform::Cell) * platform::kColumns);
      drawn = true;
    }
  }
  // Drawing cells leaves the cursor behind the last run, so it is placed again even when its own
  // position did not change.
  if (drawn || !cursor_same) {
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

namespace {

std::string ansi_address(int row, int col) {
  return "\033[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

}  // namespace

CellWriter::CellWriter(const TerminalCodes& codes, bool sixteen_colours)
    : sgr0_(codes.sgr0),
      bold_(codes.bold),
      blink_(codes.blink),
      fg_(codes.fg),
      bg_(codes.bg),
      address_(codes.address),
      addresses_(static_cast<std::size_t>(platform::kMaxRows * platform::kColumns)) {
  // Both tables have an entry for every byte value, so put can index them by character or
  // attribute without a check. Code 0x81 is U+00FC and becomes the two UTF-8 bytes C3 BC.
  for (int code = 0; code < 256; ++code) {
    const char32_t c = platform::cp437_to_unicode(static_cast<std::uint8_t>(code));
    Glyph& g = glyphs_[static_cast<std::size_t>(code)];
    if (c < 0x80) {
      g = {{static_cast<char>(c)}, 1};
    } else if (c < 0x800) {
      g = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))}, 2};
    } else {
      // Code page 437 lies in the basic plane.
      g = {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))},
           3};
    }
    styles_[static_cast<std::size_t>(code)] =
        style_of(static_cast<std::uint8_t>(code), sixteen_colours);
  }
  std::size_t most_fg = 0, most_bg = 0;
  for (const std::string& s : fg_) most_fg = std::max(most_fg, s.size());
  for (const std::string& s : bg_) most_bg = std::max(most_bg, s.size());
  // Upper bound for one style change, reset included; put reserves this much for each cell.
  most_style_ = sgr0_.size() + bold_.size() + blink_.size() + most_fg + most_bg;
  // Nearly every terminal addresses the cursor as ANSI does; that form is
  // made here for every place, any other from terminfo where first used.
  bool ansi = true;
  // The places cover one-digit and two-digit numbers and the step from 9 to 10, where a differing
  // form would show. One mismatch leaves the whole table empty, to be filled on demand.
  static constexpr int kProbes[][2] = {{0, 0}, {4, 7}, {9, 10}, {12, 34}, {49, 79}};
  for (const auto& [row, col] : kProbes) {
    if (address_(row, col) != ansi_address(row, col)) ansi = false;
  }
  if (ansi) {
    for (int row = 0; row < platform::kMaxRows; ++row) {
      for (int col = 0; col < platform::kColumns; ++col) {
        addresses_[static_cast<std::size_t>(row * platform::kColumns + col)] =
            ansi_address(row, col);
      }
    }
  }
  out_.resize(4096);
}

// Growing may move the buffer, so pointers into it taken before this call are no longer valid.
// append does not check for room itself and relies on a call here beforehand.
void CellWriter::ensure(std::size_t more) {
  // A glyph is copied as four bytes whatever its length.
  if (out_.size() - used_ < more + 4) out_.resize(std::max(out_.size() * 2, used_ + more + 4));
}

void CellWriter::append(std::string_view s) {
  std::memcpy(out_.data() + used_, s.data(), s.size());
  used_ += s.size();
}

void CellWriter::append_address(int row, int col) {
  std::string& s = addresses_[static_cast<std::size_t>(row * platform::kColumns + col)];
  if (s.empty()) s = address_(row, col);
  ensure(s.size());
  append(s);
}

void CellWriter::change_style(std::uint8_t attr) {
  const CellStyle& to = styles_[attr];
  // What this refers to counts only while styled_ is set; at the start of a frame the terminal's
  // attributes are taken as unknown and everything is sent.
  const CellStyle& was = styles_[attr_];
  // Bold and blink end only with everything else.
  if (!styled_ || (was.bold && !to.bold) || (was.blink && !to.blink)) {
    append(sgr0_);
    if (to.bold) append(bold_);
    if (to.blink) append(blink_);
    append(fg_[static_cast<std::size_t>(to.fg)]);
    append(bg_[static_cast<std::size_t>(to.bg)]);
  } else {
    if (to.bold && !was.bold) append(bold_);
    if (to.blink && !was.blink) append(blink_);
    if (to.fg != was.fg) append(fg_[static_cast<std::size_t>(to.fg)]);
    if (to.bg != was.bg) append(bg_[static_cast<std::size_t>(to.bg)]);
  }
  attr_ = attr;
  styled_ = true;
}

void CellWriter::put(int row, int from, int to, const platform::Cell* cells) {
  if (!started_) {
    started_ = true;
    used_ = 0;
    at_row_ = -1;
    styled_ = false;
  }
  // A run that begins where the last one ended needs no address, because the terminal's cursor
  // already stands there.
  if (row != at_row_ || from != at_col_) append_address(row, from);
  // Each cell may need a style change.
  ensure(static_cast<std::size_t>(to - from) * (most_style_ + 4));
  if (!styled_) change_style(cells[from].attr);
  // The pointers stay good through the loop because ensure has reserved room for the worst case
  // and change_style only appends. used_ lags behind p meanwhile, so it is brought up to date
  // before each style change and p is reloaded after it.
  char* const base = out_.data();
  char* p = base + used_;
  for (int c = from; c < to; ++c) {
    const platform::Cell cell = cells[c];
    if (cell.attr != attr_) {
      used_ = static_cast<std::size_t>(p - base);
      change_style(cell.attr);
      p = base + used_;
    }
    const Glyph& g = glyphs_[cell.ch];
    std::memcpy(p, g.bytes, 4);
    p += g.size;
  }
  used_ = static_cast<std::size_t>(p - base);
  // After the last column the terminal waits to wrap; no later run of the
  // row starts there, so the next one is addressed.
  at_row_ = row;
  at_col_ = to;
}

// Works without any put before it, giving just the cursor address. The view points into the
// writer's own buffer, so it must be used before the next put or finish overwrites it.
std::string_view CellWriter::finish(int row, int col) {
  if (!started_) used_ = 0;
  ensure(sgr0_.size());
  if (started_) append(sgr0_);  // the plain attributes whatever comes next expects
  append_address(row, col);
  // Makes the next put start a new frame from an empty buffer, with position and style unknown
  // again.
  started_ = false;
  return {out_.data(), used_};
}

}  // namespace host
