/*
 * Checks how KeyDecoder turns curses input into the key codes of a PC: plain characters as code
 * page bytes, special keys and Alt combinations as 0x100 plus the scan code. Input goes in through
 * feed() and codes come out through next(), with flush() marking the end of a burst. That mark
 * matters for Esc, which is held back until the next input or the flush decides whether it was a
 * key of its own or the start of Alt+something. A change of window size travels apart from the
 * codes, through take_resize().
 */
#include "host/keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

// The flag keeps characters and curses key codes apart, since their numbers overlap: KEY_DOWN has
// the same value as the character U+0102.
KeyInput ch(std::uint32_t c) { return {false, c}; }
KeyInput key(int k) { return {true, static_cast<std::uint32_t>(k)}; }

// One burst of input as curses hands it over, then nothing more.
std::vector<int> decode(std::initializer_list<KeyInput> burst) {
  KeyDecoder d;
  for (const KeyInput& in : burst) d.feed(in);
  // Without this an Esc at the end of the burst would stay held and be missing from the result.
  d.flush();
  std::vector<int> out;
  for (int code; d.next(code);) out.push_back(code);
  return out;
}

TEST(KeyDecoder, MapsTerminalKeysToPcCodes) {
  struct Case {
    const char* name;
    std::initializer_list<KeyInput> in;
    std::vector<int> out;
  };
  // Function keys count up from 0x13B, so F5 is 0x13B + 4 = 0x13F. Alt+letter follows the key's
  // place on the keyboard, not the alphabet, and Alt+0 comes after Alt+9. An Esc before something
  // with no Alt code gives both keys in order. Input without a PC code is dropped, and what
  // follows it still comes through.
  const Case cases[] = {
      {"Home", {key(KEY_HOME)}, {0x147}},
      {"Up", {key(KEY_UP)}, {0x148}},
      {"PgUp", {key(KEY_PPAGE)}, {0x149}},
      {"Left", {key(KEY_LEFT)}, {0x14B}},
      {"Right", {key(KEY_RIGHT)}, {0x14D}},
      {"End", {key(KEY_END)}, {0x14F}},
      {"Down", {key(KEY_DOWN)}, {0x150}},
      {"PgDn", {key(KEY_NPAGE)}, {0x151}},
      {"Ins", {key(KEY_IC)}, {0x152}},
      {"Del", {key(KEY_DC)}, {0x153}},
      {"F1", {key(KEY_F(1))}, {0x13B}},
      {"F5", {key(KEY_F(5))}, {0x13F}},
      {"F10", {key(KEY_F(10))}, {0x144}},
      {"Enter as CR", {ch('\r')}, {13}},
      {"Enter as LF", {ch('\n')}, {13}},
      {"keypad Enter", {key(KEY_ENTER)}, {13}},
      {"Tab", {ch('\t')}, {9}},
      {"Backspace as DEL", {ch(0x7F)}, {8}},
      {"Backspace as BS", {ch(8)}, {8}},
      {"curses Backspace", {key(KEY_BACKSPACE)}, {8}},
      {"lone Esc", {ch(27)}, {27}},
      {"two Esc", {ch(27), ch(27)}, {27, 27}},
      {"Alt+1", {ch(27), ch('1')}, {0x178}},
      {"Alt+9", {ch(27), ch('9')}, {0x180}},
      {"Alt+0", {ch(27), ch('0')}, {0x181}},
      {"Alt+q", {ch(27), ch('q')}, {0x110}},
      {"Alt+a", {ch(27), ch('a')}, {0x11E}},
      {"Alt+J", {ch(27), ch('J')}, {0x124}},
      {"Alt+m", {ch(27), ch('m')}, {0x132}},
      {"Esc then arrow", {ch(27), key(KEY_DOWN)}, {27, 0x150}},
      {"Esc then plus", {ch(27), ch('+')}, {27, '+'}},
      {"plain text", {ch('J'), ch('j'), ch('5'), ch('-')}, {'J', 'j', '5', '-'}},
      {"umlauts", {ch(U'\u00E4'), ch(U'\u00D6'), ch(U'\u00DF')}, {0x84, 0x99, 0xE1}},
      {"not in the code page", {ch(U'\u20AC'), ch('x')}, {'x'}},
      {"unknown curses key", {key(KEY_F(20)), ch('y')}, {'y'}},
      {"Ctrl+A", {ch(1)}, {1}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.in), c.out) << c.name;
}

TEST(KeyDecoder, EscWaitsOnlyForTheRestOfItsBurst) {
  KeyDecoder d;
  int code = 0;
  d.feed(ch(27));
  EXPECT_FALSE(d.next(code));  // could still become Alt+something
  // The burst ends with nothing after the Esc, so it is released as a key.
  d.flush();
  ASSERT_TRUE(d.next(code));
  EXPECT_EQ(code, 27);
  // A J typed afterwards is a J, not Alt+J.
  d.feed(ch('J'));
  d.flush();
  ASSERT_TRUE(d.next(code));
  EXPECT_EQ(code, 'J');
}

TEST(KeyDecoder, ResizeIsNotAKey) {
  KeyDecoder d;
  d.feed(key(KEY_RESIZE));
  d.flush();
  int code = 0;
  // The resize must leave no code behind, or the program would take it for a key press.
  EXPECT_FALSE(d.next(code));
  EXPECT_TRUE(d.take_resize());
  // Asking takes the resize away, so each one is reported once.
  EXPECT_FALSE(d.take_resize());
}

}  // namespace
}  // namespace host
