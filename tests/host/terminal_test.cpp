#include "host/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

TEST(Terminal, NoticeWrapsBetweenWordsToTheWidth) {
  using Lines = std::vector<std::wstring>;
  struct Case {
    const wchar_t* text;
    int width;
    Lines lines;
  };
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
