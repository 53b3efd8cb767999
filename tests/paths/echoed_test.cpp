// What a message quotes from outside reaches the terminal as text: no byte
// of it can start a control sequence.
#include "paths/echoed.h"

#include <gtest/gtest.h>

#include <string>

namespace paths {
namespace {

TEST(Echoed, ControlsAreWrittenOutAndTextStays) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const Case cases[] = {
      {"plain text", "replay:/tmp/a b.txt", "replay:/tmp/a b.txt"},
      {"a title and a cleared screen", "\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
      {"newline, tab, carriage return, NUL", std::string("a\nb\tc\rd\0e", 9),
       "a\\x0ab\\x09c\\x0dd\\x00e"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"umlauts, a euro sign and an emoji", "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a C1 CSI as a byte and as UTF-8",
       "\x9b"
       "2J \xC2\x9b"
       "2J",
       "\\x9b2J \\xc2\\x9b2J"},
      {"bytes that are not UTF-8", "\xff\xfe \xC3 \xE2\x82 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
       "\\xff\\xfe \\xc3 \\xe2\\x82 \\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
      {"a character cut at the end", "ab\xE2\x82", "ab\\xe2\\x82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escaped(c.in), c.out) << c.what;
    EXPECT_EQ(echoed(c.in), "'" + c.out + "'") << c.what;
    EXPECT_EQ(escaped(escaped(c.in)), c.out) << c.what << ": escaped twice is escaped once";
  }
  // A message of several lines keeps them, and nothing else.
  EXPECT_EQ(escaped_lines("a\x1b[2J\nb\r\n"), "a\\x1b[2J\nb\\x0d\n");
}

// Cut first, then escaped: a long value of controls stays a line.
TEST(Echoed, ALongValueOfControlsIsCutBeforeItIsEscaped) {
  const std::string esc(1000, '\x1b');
  std::string out = "'";
  for (int i = 0; i < 80; ++i) out += "\\x1b";
  EXPECT_EQ(echoed(esc), out + "\u2026'");
}

}  // namespace
}  // namespace paths
