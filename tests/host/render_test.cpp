/*
 * Runs the renderer against fake surfaces and checks what reaches them. VirtualSurface records
 * cells directly, so the first tests can compare an incremental draw with a full one and count the
 * cells sent. WriterSurface instead passes the cells to a CellWriter and lets AnsiScreen parse the
 * resulting bytes, which proves that the escape sequences rebuild the picture. Both keep their
 * state across frames, because an incremental draw means nothing without what earlier frames left.
 * The last tests pin down the colour and code page conversions that the byte comparison relies on
 * for its expected values.
 */
#include "host/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace host {
namespace {

// A surface that only keeps what was drawn on it.
constexpr platform::Cell kNeverDrawn{'?', 0xFF};

class VirtualSurface : public Surface {
 public:
  VirtualSurface() {
    for (auto& row : cells) row.fill(kNeverDrawn);
  }
  // The range is half open and must not be empty. `now` points to column 0 of the row, not to
  // `from`, so it is indexed by the absolute column. A failing assertion leaves just this method;
  // the test goes on until it asks HasFatalFailure.
  void put(int row, int from, int to, const platform::Cell* now) override {
    ASSERT_GE(row, 0);
    ASSERT_LT(row, platform::kMaxRows);
    ASSERT_GE(from, 0);
    ASSERT_LT(from, to);
    ASSERT_LE(to, platform::kColumns);
    for (int c = from; c < to; ++c) cells[row][c] = now[c];
    // Counts cells, not calls, so the total does not depend on how a row is split into runs.
    puts += to - from;
  }
  void cursor(int row, int col, platform::CursorShape shape) override {
    cursor_row = row;
    cursor_col = col;
    this->shape = shape;
  }
  void flush() override { ++flushes; }

  std::array<std::array<platform::Cell, platform::kColumns>, platform::kMaxRows> cells{};
  // -1 is no valid position, so a cursor that was never set cannot pass for one at the top left.
  int cursor_row = -1, cursor_col = -1;
  platform::CursorShape shape = platform::CursorShape::Normal;
  int puts = 0, flushes = 0;
};

// The cell assertions stop at the first difference, as one lost run would otherwise report many.
// They return from this helper alone, so the caller has to check HasFatalFailure afterwards.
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
  for (const unsigned seed : {1234u, 4321u}) {
    std::mt19937 rng(seed);
    // Gives 0 to n - 1; n must be above zero, since it is the divisor. With fixed seeds a failing
    // frame can be repeated.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    platform::Video video;
    video.rows = 50;
    VirtualSurface incremental;
    Renderer renderer(incremental);

    for (int frame = 0; frame < 300; ++frame) {
      // A copy taken before the edits, from which the number of cells that had to be sent is
      // worked out below.
      const platform::Video before = video;
      // A few scattered cells, sometimes a whole run (a scroll or a clear).
      const int changes = pick(4) == 0 ? 0 : pick(40);
      for (int i = 0; i < changes; ++i) {
        // Rows are picked from the whole buffer even in 25-line mode, so some edits land where
        // they are not shown and must cost nothing.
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

      // A new renderer has no earlier frame to compare with, so it sends everything and serves as
      // the reference for the incremental one.
      VirtualSurface full;
      Renderer fresh(full);
      fresh.draw(video);
      expect_same_terminal(incremental, full, frame);
      if (HasFatalFailure()) return;

      // Only what changed on screen was sent.
      int changed = 0;
      for (int r = 0; r < platform::kMaxRows; ++r) {
        for (int c = 0; c < platform::kColumns; ++c) {
          const platform::Cell blank{};
          // Compares what was visible, not what was stored. Going from 50 to 25 lines counts just
          // those cells of the lower rows that were not blank already, and going back counts those
          // whose contents differ from blank.
          const platform::Cell& now = r < video.rows ? video.cells[r][c] : blank;
          const platform::Cell& was = r < before.rows ? before.cells[r][c] : blank;
          // On frame 0 the surface holds nothing yet, so each cell counts as changed, even one
          // that equals a blank.
          if (frame == 0 || !(now == was)) ++changed;
        }
      }
      // Exact equality needs runs that are not joined over unchanged cells. This surface leaves
      // bridge() at its default, unlike WriterSurface.
      EXPECT_EQ(incremental.puts - puts_before, changed) << "frame " << frame;
    }
  }
}

TEST(Renderer, IdleFrameDrawsNothingAndCursorMoveDrawsNoCells) {
  platform::Video video;
  VirtualSurface s;
  Renderer renderer(s);
  EXPECT_TRUE(renderer.draw(video));
  EXPECT_EQ(s.puts, platform::kMaxRows * platform::kColumns);
  EXPECT_EQ(s.flushes, 1);

  // The result of draw tells whether anything was sent; when it is false there must be no flush
  // either.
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

  // After this the renderer may no longer rely on what the surface shows, so an unchanged picture
  // is sent whole a second time.
  renderer.invalidate();
  EXPECT_TRUE(renderer.draw(video));
  EXPECT_EQ(s.puts, 2 * platform::kMaxRows * platform::kColumns);
}

TEST(Renderer, LinesBelowTheModeAreBlank) {
  platform::Video video;
  video.rows = 25;
  video.cells[30][5] = {'X', 0x4F};  // not part of 80 x 25
  VirtualSurface s;
  Renderer renderer(s);
  renderer.draw(video);
  EXPECT_EQ(s.cells[30][5], platform::Cell{});

  // The cell itself does not change, only its visibility. A renderer that compared stored cells
  // instead of shown ones would leave the blank standing.
  video.rows = 50;
  ++video.generation;
  renderer.draw(video);
  EXPECT_EQ(s.cells[30][5], (platform::Cell{'X', 0x4F}));
}

// A terminal that reads the writer's bytes as an ANSI terminal does: cursor
// addresses (CUP and HVP), SGR, UTF-8, and the wait to wrap after the last
// column. Anything else it does not know fails the test.
class AnsiScreen {
 public:
  struct Shown {
    char32_t ch = U'?';  // never written
    CellStyle style{};
    bool operator==(const Shown&) const = default;
  };

  // Position and style carry over from one call to the next, but a character or sequence must not
  // be split between calls: a cut one fails the test.
  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = escape(bytes, i + 1);
        continue;
      }
      ASSERT_GE(b, 0x20) << "control byte " << int(b);
      // The lead byte gives the length, and shifting 0x7F by it leaves the payload bits. For E2 94
      // 80 the length is 3, the mask 0x0F and the start value 2; the next bytes make it 0x94 and
      // then 0x2500.
      const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      ASSERT_LE(i + len, bytes.size()) << "character cut at the end";
      char32_t c = len == 1 ? b : b & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) {
        const auto cont = static_cast<unsigned char>(bytes[i + k]);
        ASSERT_EQ(cont & 0xC0, 0x80);
        c = c << 6 | (cont & 0x3F);
      }
      i += len;
      // After the last column `col` rests at kColumns, and the wrap happens only when another
      // character comes. So the bottom right cell can be written without leaving the screen, and
      // an address sent in this state cancels the wrap.
      if (col == platform::kColumns) {  // the wrap it waited for
        col = 0;
        ++row;
      }
      ASSERT_LT(row, platform::kMaxRows) << "written below the screen";
      cells[row][col++] = {c, style};
    }
  }

  std::array<std::array<Shown, platform::kColumns>, platform::kMaxRows> cells{};
  int row = 0, col = 0;
  CellStyle style{};

 private:
  // Takes the index just after ESC and returns the one after the sequence. It uses EXPECT because
  // ASSERT needs a void function, hence the explicit returns that keep a cut sequence from being
  // read past its end.
  std::size_t escape(std::string_view bytes, std::size_t i) {
    EXPECT_LT(i, bytes.size());
    if (i >= bytes.size()) return i;
    if (bytes[i] == '(') return i + 2;  // a character set: always the default
    EXPECT_EQ(bytes[i], '[');
    // Starts with one zero, so "ESC [ m" without parameters reads as SGR 0, a reset. "5;10"
    // becomes {5, 10}.
    std::vector<int> params{0};
    for (++i; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        params.back() = params.back() * 10 + (c - '0');
      } else if (c == ';') {
        params.push_back(0);
      } else {
        break;
      }
    }
    EXPECT_LT(i, bytes.size());
    if (i >= bytes.size()) return i;
    const char final = bytes[i];
    if (final == 'H' || final == 'f') {
      EXPECT_EQ(params.size(), 2u);
      // The expectation above does not stop the method, so the size is forced to two to keep the
      // indexing valid.
      params.resize(2);
      // Addresses count from 1, and 0 means 1 as well: "5;10" gives row 4, column 9.
      row = std::max(params[0], 1) - 1;
      col = std::max(params[1], 1) - 1;
    } else if (final == 'm') {
      for (const int p : params) {
        if (p == 0) {
          style = {};
        } else if (p == 1) {
          style.bold = true;
        } else if (p == 5) {
          style.blink = true;
        } else if (p >= 30 && p <= 37) {
          style.fg = p - 30;
        } else if (p >= 90 && p <= 97) {
          // The bright colours follow the eight normal ones, so 93 becomes 11.
          style.fg = p - 90 + 8;
        } else if (p >= 40 && p <= 47) {
          style.bg = p - 40;
        } else {
          ADD_FAILURE() << "SGR " << p;
        }
      }
    } else {
      ADD_FAILURE() << "sequence ending " << final;
    }
    return i + 1;
  }
};

// Builds the codes by hand, so the tests do not depend on the terminal they run in. The final
// letter is a parameter because AnsiScreen accepts both forms of address.
TerminalCodes ansi_codes(char address_final) {
  TerminalCodes codes;
  codes.sgr0 = "\033[m\033(B";
  codes.bold = "\033[1m";
  codes.blink = "\033[5m";
  for (int c = 0; c < 16; ++c) {
    // Colours 0 to 7 use 30 to 37 and 8 to 15 use 90 to 97; colour 9 gives 91.
    codes.fg[static_cast<std::size_t>(c)] =
        "\033[" + std::to_string(c < 8 ? 30 + c : 90 + c - 8) + "m";
  }
  for (int c = 0; c < 8; ++c)
    codes.bg[static_cast<std::size_t>(c)] = "\033[4" + std::to_string(c) + "m";
  codes.address = [address_final](int row, int col) {
    return "\033[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + address_final;
  };
  return codes;
}

// The renderer over the writer, its bytes read back by AnsiScreen.
class WriterSurface : public Surface {
 public:
  WriterSurface(const TerminalCodes& codes, bool sixteen) : writer(codes, sixteen) {}
  void put(int row, int from, int to, const platform::Cell* cells) override {
    writer.put(row, from, to, cells);
  }
  // Tells the renderer how many unchanged cells a run may span, so that the writer can save an
  // address.
  int bridge() const override { return CellWriter::kBridge; }
  // Just remembers the position. It goes out with flush, so the cursor has to be set before that.
  void cursor(int row, int col, platform::CursorShape) override {
    row_ = row;
    col_ = col;
  }
  void flush() override {
    // Replaced at each flush, so a test can examine the bytes of the last frame alone.
    bytes = writer.finish(row_, col_);
    screen.feed(bytes);
  }
  CellWriter writer;
  AnsiScreen screen;
  std::string bytes;

 private:
  int row_ = 0, col_ = 0;
};

void expect_screen_shows(const AnsiScreen& screen, const platform::Video& video, bool sixteen,
                         int frame) {
  for (int r = 0; r < platform::kMaxRows; ++r) {
    for (int c = 0; c < platform::kColumns; ++c) {
      const platform::Cell cell = r < video.rows ? video.cells[r][c] : platform::Cell{};
      const AnsiScreen::Shown want{platform::cp437_to_unicode(cell.ch),
                                   style_of(cell.attr, sixteen)};
      ASSERT_EQ(screen.cells[r][c], want) << "frame " << frame << " row " << r << " col " << c;
    }
  }
  EXPECT_EQ(screen.row, std::clamp(video.cursor_y, 1, video.rows) - 1) << "frame " << frame;
  EXPECT_EQ(screen.col, video.cursor_x - 1) << "frame " << frame;
  // Whatever writes next (curses) takes the attributes for plain.
  EXPECT_EQ(screen.style, CellStyle{}) << "frame " << frame;
}

TEST(CellWriter, TheBytesShowTheScreen) {
  struct Case {
    bool sixteen;
    char address_final;  // 'H' is written without terminfo, 'f' through it
  };
  for (const Case& k : {Case{true, 'H'}, Case{true, 'f'}, Case{false, 'H'}}) {
    SCOPED_TRACE(testing::Message() << "sixteen " << k.sixteen << " " << k.address_final);
    std::mt19937 rng(k.sixteen ? 77 : 78);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    WriterSurface surface(ansi_codes(k.address_final), k.sixteen);
    Renderer renderer(surface);
    platform::Video video;
    video.rows = 50;
    for (int frame = 0; frame < 200; ++frame) {
      // Scattered cells, runs with gaps of a few cells, a line of text in
      // one colour with a few in another, now and then a whole row.
      for (int i = pick(30); i > 0; --i) {
        video.cells[pick(platform::kMaxRows)][pick(platform::kColumns)] = {
            static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(256))};
      }
      if (pick(3) == 0) {
        const int row = pick(platform::kMaxRows);
        const auto attr = static_cast<std::uint8_t>(pick(256));
        // Leaves gaps of 0 to 5 untouched cells, on both sides of the limit up to which runs are
        // joined.
        for (int c = pick(40); c < platform::kColumns; c += 1 + pick(6)) {
          video.cells[row][c] = {static_cast<std::uint8_t>(pick(256)),
                                 pick(5) == 0 ? static_cast<std::uint8_t>(pick(256)) : attr};
        }
      }
      if (pick(10) == 0) {
        video.cells[pick(platform::kMaxRows)].fill(
            {static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(256))});
      }
      if (pick(4) == 0) {
        video.cursor_x = 1 + pick(platform::kColumns);
        video.cursor_y = 1 + pick(video.rows);
      }
      if (pick(40) == 0) video.rows = video.rows == 50 ? 25 : 50;
      ++video.generation;
      renderer.draw(video);
      expect_screen_shows(surface.screen, video, k.sixteen, frame);
      if (HasFatalFailure()) return;
    }
  }
}

// A text typed into a line: one address for the run, and for a gap of a
// few cells none either, as writing them again is cheaper.
TEST(CellWriter, AddressesOnlyWhereARunBreaks) {
  struct Case {
    int gap;  // unchanged cells between two changed runs
    int addresses;
  };
  // With a gap of 4 the ten letters and the gap go out as one run, which makes one address plus
  // the cursor's. From 5 on the second run needs its own, which makes three.
  const Case cases[] = {{0, 2}, {1, 2}, {4, 2}, {5, 3}, {30, 3}};
  for (const Case& k : cases) {
    WriterSurface surface(ansi_codes('H'), true);
    Renderer renderer(surface);
    platform::Video video;
    video.rows = 50;
    // Gets the full first draw out of the way, so that the bytes counted below come from the two
    // runs alone.
    renderer.draw(video);
    for (int c = 0; c < 5; ++c) video.cells[7][10 + c] = {'a', 0x07};
    for (int c = 0; c < 5; ++c) video.cells[7][15 + k.gap + c] = {'b', 0x07};
    ++video.generation;
    renderer.draw(video);
    int addresses = 0;
    // Counting the letter works because the text is made of 'a' and 'b', and the colour sequences
    // end in 'm'.
    for (const char b : surface.bytes) addresses += b == 'H';
    EXPECT_EQ(addresses, k.addresses) << "gap " << k.gap;  // the runs' and the cursor's
    expect_screen_shows(surface.screen, video, true, 1);
  }
}

// The PC keeps blue in bit 0 and red in bit 2, ANSI the other way round. For 0x8C the low bits 4
// become red, 1; the bright bit makes that 9 with sixteen colours, or 1 and bold with eight; the
// top bit blinks.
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
  // Code 0 looks like a space, but a space maps back to 0x20, so this code does not survive the
  // round trip.
  EXPECT_EQ(platform::cp437_to_unicode(0x00), U' ');
  EXPECT_EQ(platform::unicode_to_cp437(U' '), 0x20);
  EXPECT_EQ(platform::unicode_to_cp437(U'\u20AC'), -1);  // euro sign: not in the code page
  EXPECT_EQ(platform::unicode_to_cp437(U'\u4E00'), -1);
}

TEST(CodePage437, EveryCodeHasItsOwnGlyph) {
  // Starts at 1 because code 0 shares its glyph with the space. For the rest the way back must
  // give the same code, which also proves that no two of them share a glyph.
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = platform::cp437_to_unicode(static_cast<std::uint8_t>(code));
    EXPECT_GE(glyph, U' ') << "control character drawn raw for " << code;
    EXPECT_EQ(platform::unicode_to_cp437(glyph), code) << code;
  }
}

}  // namespace
}  // namespace host
