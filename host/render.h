// Drawing video memory onto a terminal: the PC's colours in curses terms,
// and a renderer that sends only the cells that changed since the last frame.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
  // Cells [from, to) of `row` are to be drawn; `cells` is the whole row.
  // The run holds the cells that changed and, between them, stretches of
  // no more than bridge() that did not.
  virtual void put(int row, int from, int to, const platform::Cell* cells) = 0;
  // How many unchanged cells the surface would rather draw again than move
  // past (asked once).
  virtual int bridge() const { return 0; }
  virtual void cursor(int row, int col, platform::CursorShape shape) = 0;
  virtual void flush() = 0;  // the frame is complete
};

class Renderer {
 public:
  explicit Renderer(Surface& surface) : surface_(surface), bridge_(surface.bridge()) {}
  // The next frame draws every cell (after a resize or anything else that
  // spoilt the screen).
  void invalidate() { valid_ = false; }
  // Brings the surface up to date; returns false when nothing had changed.
  // Lines below the text mode's last one are drawn blank.
  bool draw(const platform::Video& video);

 private:
  Surface& surface_;
  int bridge_;
  bool valid_ = false;
  std::array<std::array<platform::Cell, platform::kColumns>, platform::kMaxRows> shadow_{};
  std::uint64_t generation_ = 0;
  int rows_ = 0;
  int cursor_row_ = -1, cursor_col_ = -1;
  platform::CursorShape shape_ = platform::CursorShape::Normal;
};

// The sequences a terminal takes (from terminfo).
struct TerminalCodes {
  std::string sgr0;                // plain attributes
  std::string bold, blink;         // empty where the terminal has none
  std::array<std::string, 16> fg;  // setaf; 8..15 only where there are 16 colours
  std::array<std::string, 8> bg;   // setab
  std::function<std::string(int row, int col)> address;  // cup
};

// Turns runs of cells into the bytes of one frame: UTF-8 and style
// sequences from tables made once, a style sequence only for what differs
// from the cell before, a cursor address only where a run does not go on
// from where the last one ended. Each frame starts from an unknown cursor
// and unknown attributes (something else may write between frames) and
// ends with the cursor placed and the attributes plain.
class CellWriter {
 public:
  // Cells that are already there are cheaper written again than jumped
  // over when there are only a few, and keep a text with spaces in one
  // piece on the wire.
  static constexpr int kBridge = 4;
  CellWriter(const TerminalCodes& codes, bool sixteen_colours);
  void put(int row, int from, int to, const platform::Cell* cells);
  // The frame's bytes, ended with the cursor at (row, col); the next put
  // begins the next frame.
  std::string_view finish(int row, int col);

 private:
  struct Glyph {
    char bytes[4];
    std::uint32_t size;
  };
  void ensure(std::size_t more);
  void append(std::string_view s);
  void append_address(int row, int col);
  void change_style(std::uint8_t attr);

  std::array<Glyph, 256> glyphs_{};
  std::array<CellStyle, 256> styles_{};
  std::string sgr0_, bold_, blink_;
  std::array<std::string, 16> fg_;
  std::array<std::string, 8> bg_;
  std::function<std::string(int, int)> address_;
  // cup by position: made at the start where it has the ANSI form, else when first used
  std::vector<std::string> addresses_;
  std::size_t most_style_ = 0;  // the longest change of style, for room

  std::vector<char> out_;
  std::size_t used_ = 0;
  bool started_ = false;
  int at_row_ = -1, at_col_ = 0;  // where the terminal's cursor is, row -1 if not known
  bool styled_ = false;
  std::uint8_t attr_ = 0;
};

}  // namespace host
