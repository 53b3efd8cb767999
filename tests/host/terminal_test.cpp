#include "host/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// What reaches the title can come from the line (a block's text), so no
// byte of it may act on the terminal.
TEST(Terminal, TheTitleCarriesNoControlCharacter) {
  struct Case {
    std::string in, out;
  };
  const std::string long_umlauts = [] {
    std::string s(239, 'a');
    return s + "\u00fc";  // the last character would not fit whole
  }();
  const Case cases[] = {
      {"pruefplatz: COM2 9600 Bd 8N2 DSR CTS DCD", "pruefplatz: COM2 9600 Bd 8N2 DSR CTS DCD"},
      {"a\x1b]2;owned\x07"
       "b",
       "a]2;ownedb"},
      {"tab\tnew\nline\rdel\x7f", "tabnewlinedel"},
      {"C1 \u009b31m and \u0085", "C1 31m and "},
      {"umlauts \u00fc\u2502\u2026 stay", "umlauts \u00fc\u2502\u2026 stay"},
      {long_umlauts, std::string(239, 'a')},
      {std::string(300, 'x'), std::string(240, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(safe_title(c.in), c.out) << c.in;
}

TEST(Terminal, NoticeWrapsBetweenWordsToTheWidth) {
  using Lines = std::vector<std::wstring>;
  struct Case {
    const wchar_t* text;
    int width;
    Lines lines;
  };
  // At width 5 "Terminal" is longer than a line and is cut into "Termi" and "nal". Runs of spaces
  // shrink to one.
  const Case cases[] = {
      {L"zu klein: 80 x 50", 80, {L"zu klein: 80 x 50"}},
      {L"zu klein: 80 x 50", 9, {L"zu klein:", L"80 x 50"}},
      {L"zu klein: 80 x 50", 8, {L"zu", L"klein:", L"80 x 50"}},
      {L"Das Terminal n\u00F6tig", 5, {L"Das", L"Termi", L"nal", L"n\u00F6tig"}},
      {L"  a   b  ", 3, {L"a b"}},
      {L"abc", 1, {L"a", L"b", L"c"}},
      {L"abc", 0, {}},
      {L"", 10, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << c.width;
  }
}

}  // namespace
}  // namespace host
