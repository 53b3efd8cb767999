#include "host/render.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "platform/cp437.h"

namespace host {
namespace {

// A terminal that only keeps what was drawn on it.
struct Glyph {
  char32_t ch = U'?';  // never drawn
  CellStyle style{};
  bool operator==(const Glyph&) const = default;
};

class VirtualSurface : public Surface {
 public:
  void put(int row, int col, char32_t glyph, const CellStyle& style) override {
    ASSERT_GE(row, 0);
    ASSERT_LT(row, platform::kMaxRows);
    ASSERT_GE(col, 0);
    ASSERT_LT(col, platform::kColumns);
    cells[row][col] = {glyph, style};
    ++puts;
  }
  void cursor(int row, int col, platform::CursorShape shape) override {
    cursor_row = row;
    cursor_col = col;
    this->shape = shape;
  }
  void flush() override { ++flushes; }

  std::array<std::array<Glyph, platform::kColumns>, platform::kMaxRows> cells{};
  int cursor_row = -1, cursor_col = -1;
  platform::CursorShape shape = platform::CursorShape::Normal;
  int puts = 0, flushes = 0;
};

void expect_same_terminal(const VirtualSurface& a, const VirtualSurface& b, int frame) {
  for (int r = 0; r < platform::kMaxRows; ++r) {
    for (int c = 0; c < platform::kColumns; ++c) {
      ASSERT_EQ(a.cells[r][c], b.cells[r][c]) << "frame " << frame << " row " << r << " col " << c;
    }
  }
  EXPECT_EQ(a.cursor_row, b.cursor_row) << "frame " << frame;
  EXPECT_EQ(a.cursor_col, b.cursor_col) << "frame " << frame;
  EXPECT_EQ(a.shape, b.shape) << "frame " << frame;
}

TEST(Renderer, DrawingOnlyChangesEndsLikeDrawingEverything) {
  for (const bool sixteen : {true, false}) {
    std::mt19937 rng(sixteen ? 1234 : 4321);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    platform::Video video;
    video.rows = 50;
    VirtualSurface incremental;
    Renderer renderer(incremental, sixteen);

    for (int frame = 0; frame < 300; ++frame) {
      const platform::Video before = video;
      // A few scattered cells, sometimes a whole run (a scroll or a clear).
      const int changes = pick(4) == 0 ? 0 : pick(40);
      for (int i = 0; i < changes; ++i) {
        platform::Cell& cell = video.cells[pick(platform::kMaxRows)][pick(platform::kColumns)];
        cell.ch = static_cast<std::uint8_t>(pick(256));
        cell.attr = static_cast<std::uint8_t>(pick(256));
      }
      if (pick(10) == 0) {
        const int row = pick(platform::kMaxRows);
        const platform::Cell fill{static_cast<std::uint8_t>(pick(256)),
                                  static_cast<std::uint8_t>(pick(256))};
        video.cells[row].fill(fill);
      }
      if (pick(8) == 0) {
        video.cursor_x = 1 + pick(platform::kColumns);
        video.cursor_y = 1 + pick(video.rows);
      }
      if (pick(15) == 0) video.cursor = static_cast<platform::CursorShape>(pick(3));
      if (pick(40) == 0) video.rows = video.rows == 50 ? 25 : 50;
      ++video.generation;

      const int puts_before = incremental.puts;
      renderer.draw(video);

      VirtualSurface full;
      Renderer fresh(full, sixteen);
      fresh.draw(video);
      expect_same_terminal(incremental, full, frame);
      if (HasFatalFailure()) return;

      // Only what changed on screen was sent.
      int changed = 0;
      for (int r = 0; r < platform::kMaxRows; ++r) {
        for (int c = 0; c < platform::kColumns; ++c) {
          const platform::Cell blank{};
          const platform::Cell& now = r < video.rows ? video.cells[r][c] : blank;
          const platform::Cell& was = r < before.rows ? before.cells[r][c] : blank;
          if (frame == 0 || !(now == was)) ++changed;
        }
      }
      EXPECT_EQ(incremental.puts - puts_before, changed) << "frame " << frame;
    }
  }
}

TEST(Renderer, IdleFrameDrawsNothingAndCursorMoveDrawsNoCells) {
  platform::Video video;
  VirtualSurface s;
  Renderer renderer(s, true);
  EXPECT_TRUE(renderer.draw(video));
  EXPECT_EQ(s.puts, platform::kMaxRows * platform::kColumns);
  EXPECT_EQ(s.flushes, 1);

  EXPECT_FALSE(renderer.draw(video));
  ++video.generation;  // bumped, but nothing differs
  EXPECT_FALSE(renderer.draw(video));
  EXPECT_EQ(s.puts, platform::kMaxRows * platform::kColumns);
  EXPECT_EQ(s.flushes, 1);

  video.cursor_x = 10;
  video.cursor_y = 5;
  video.cursor = platform::CursorShape::Solid;
  EXPECT_TRUE(renderer.draw(video));
  EXPECT_EQ(s.puts, platform::kMaxRows * platform::kColumns);
  EXPECT_EQ(s.flushes, 2);
  EXPECT_EQ(s.cursor_row, 4);
  EXPECT_EQ(s.cursor_col, 9);
  EXPECT_EQ(s.shape, platform::CursorShape::Solid);

  renderer.invalidate();
  EXPECT_TRUE(renderer.draw(video));
  EXPECT_EQ(s.puts, 2 * platform::kMaxRows * platform::kColumns);
}

TEST(Renderer, CellsGoThroughTheCodePageAndLinesBelowTheModeAreBlank) {
  platform::Video video;
  video.rows = 25;
  video.cells[0][0] = {0xC4, 0x03};  // ─ cyan on black
  video.cells[0][1] = {0x00, 0x70};  // NUL shows blank
  video.cells[0][2] = {0x84, 0x1E};  // ä yellow on blue
  video.cells[30][5] = {'X', 0x4F};  // not part of 80 x 25
  VirtualSurface s;
  Renderer renderer(s, true);
  renderer.draw(video);
  EXPECT_EQ(s.cells[0][0].ch, U'\u2500');
  EXPECT_EQ(s.cells[0][0].style, (CellStyle{6, 0, false, false}));
  EXPECT_EQ(s.cells[0][1].ch, U' ');
  EXPECT_EQ(s.cells[0][2].ch, U'\u00E4');
  EXPECT_EQ(s.cells[0][2].style, (CellStyle{11, 4, false, false}));
  EXPECT_EQ(s.cells[30][5].ch, U' ');
  EXPECT_EQ(s.cells[30][5].style, style_of(0x07, true));

  video.rows = 50;
  ++video.generation;
  renderer.draw(video);
  EXPECT_EQ(s.cells[30][5].ch, U'X');
}

TEST(Colours, PcOrderBecomesAnsiOrder) {
  struct Case {
    std::uint8_t attr;
    CellStyle sixteen, eight;
  };
  // curses: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white
  const Case cases[] = {
      {0x07, {7, 0, false, false}, {7, 0, false, false}},  // grey on black
      {0x01, {4, 0, false, false}, {4, 0, false, false}},  // blue
      {0x04, {1, 0, false, false}, {1, 0, false, false}},  // red
      {0x03, {6, 0, false, false}, {6, 0, false, false}},  // cyan
      {0x06, {3, 0, false, false}, {3, 0, false, false}},  // brown
      {0x05, {5, 0, false, false}, {5, 0, false, false}},  // magenta
      {0x10, {0, 4, false, false}, {0, 4, false, false}},  // on blue
      {0x40, {0, 1, false, false}, {0, 1, false, false}},  // on red
      {0x30, {0, 6, false, false}, {0, 6, false, false}},  // on cyan
      {0x60, {0, 3, false, false}, {0, 3, false, false}},  // on brown
      {0x0F, {15, 0, false, false}, {7, 0, true, false}},  // white
      {0x09, {12, 0, false, false}, {4, 0, true, false}},  // light blue
      {0x0E, {11, 0, false, false}, {3, 0, true, false}},  // yellow
      {0x8C, {9, 0, false, true}, {1, 0, true, true}},     // blinking light red
      {0xF0, {0, 7, false, true}, {0, 7, false, true}},    // blink, black on grey
  };
  for (const Case& c : cases) {
    EXPECT_EQ(style_of(c.attr, true), c.sixteen) << std::hex << int(c.attr);
    EXPECT_EQ(style_of(c.attr, false), c.eight) << std::hex << int(c.attr);
  }
}

TEST(CodePage437, KnownGlyphsBothWays) {
  const std::pair<std::uint8_t, char32_t> cases[] = {
      {0x84, U'\u00E4'}, {0x94, U'\u00F6'}, {0x81, U'\u00FC'}, {0xE1, U'\u00DF'}, {0x8E, U'\u00C4'},
      {0x99, U'\u00D6'}, {0x9A, U'\u00DC'}, {0xC4, U'\u2500'}, {0xB3, U'\u2502'}, {0xDA, U'\u250C'},
      {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xD9, U'\u2518'}, {0xC3, U'\u251C'}, {0xB4, U'\u2524'},
      {0xC2, U'\u252C'}, {0xC1, U'\u2534'}, {0x7F, U'\u2302'}, {0x01, U'\u263A'}, {0x1F, U'\u25BC'},
      {0xDB, U'\u2588'}, {0xFF, U'\u00A0'}, {'A', U'A'},       {'~', U'~'},
  };
  for (const auto& [code, glyph] : cases) {
    EXPECT_EQ(platform::cp437_to_unicode(code), glyph) << std::hex << int(code);
    EXPECT_EQ(platform::unicode_to_cp437(glyph), code) << std::hex << int(code);
  }
  EXPECT_EQ(platform::cp437_to_unicode(0x00), U' ');
  EXPECT_EQ(platform::unicode_to_cp437(U' '), 0x20);
  EXPECT_EQ(platform::unicode_to_cp437(U'\u20AC'), -1);  // euro sign: not in the code page
  EXPECT_EQ(platform::unicode_to_cp437(U'\u4E00'), -1);
}

TEST(CodePage437, EveryCodeHasItsOwnGlyph) {
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = platform::cp437_to_unicode(static_cast<std::uint8_t>(code));
    EXPECT_GE(glyph, U' ') << "control character drawn raw for " << code;
    EXPECT_EQ(platform::unicode_to_cp437(glyph), code) << code;
  }
}

}  // namespace
}  // namespace host
