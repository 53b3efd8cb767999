#include "ui/number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/windows.h"
#include "platform/conio.h"
#include "platform/testing/headless.h"
#include "tests/support/menu_screen.h"
#include "ui/menu.h"

namespace {

constexpr int kDown = console::kKeyDown;

// A menu window on the screen, line 0 current, for edit_number to redraw.
class NumberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::reset_keys();
    console::open_screen();
    ui::awin = 1;
    ui::win[1].w = console::kMenuWindow;
  }
  std::string shown(int i) const { return menuscreen::shown(hl, i); }
  bool highlighted(int i) const { return menuscreen::highlighted(hl, i); }
  platform::testing::Headless hl;

  // Edits value in a field of `tag` on menu line 0 with the keys, ended by Down.
  std::int16_t edit(const char* tag, const char* fmt, std::int16_t start, const std::string& keys,
                    std::string* text = nullptr) {
    const char* const txt[2] = {tag, fmt};
    std::int16_t v = start;
    console::win_change(console::kMenuWindow);
    platform::gotoxy(2, 2);  // on menu line 0
    hl.keys(keys);
    hl.key(kDown);
    EXPECT_EQ(ui::edit_number(txt, &v), kDown);
    if (text) *text = shown(0);
    return v;
  }
};

struct EditCase {
  const char* tag;
  const char* keys;
  std::int16_t start;
  std::uint16_t value;
};

TEST_F(NumberTest, KeySequences) {
  const EditCase cases[] = {
      {"us3", "1234", 7, 4},  // a fourth digit starts a new number
      {"us3", "5+", 7, 500},  // "+" appends two zeros
      {"us3", "55+", 7, 0},   // ... after emptying a string of limit - 1 digits
      {"us3", "12-", 7, 0},   // "-" clears
      {"us3", "-3", 7, 3},
      {"us3", "", 7, 7},  // no key: the value is kept
      {"us4", "9999", 0, 9999},
      {"us4", "12345", 0, 5},
      {"us5", "65535", 0, 65535},
      {"us5", "70000", 0, 0},  // over 65535: restart with the digit just typed
      {"us5", "65536", 0, 6},
      {"us5", "999+", 0, 0},  // over 65535 by "+": restart with "+" alone
      {"us5", "999+7", 0, 7},
      {"us5", "40000", 0, 40000},
      {"uh3", "300", 0, 0},           // 8 bits: over 255 restarts
      {"us7", "123456789", 0, 6789},  // 123456 is over 65535: restart with "6"
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.keys);
    if (c.tag[1] == 'h') {
      const char* const txt[2] = {c.tag, "%3u"};
      std::int8_t v = 0;
      console::win_change(console::kMenuWindow);
      hl.keys(c.keys);
      hl.key(kDown);
      EXPECT_EQ(ui::edit_number(txt, &v), kDown);
      EXPECT_EQ(std::uint8_t(v), c.value);
      continue;
    }
    EXPECT_EQ(std::uint16_t(edit(c.tag, "%5u", c.start, c.keys)), c.value);
  }
}

TEST_F(NumberTest, ThirtyTwoBitFieldHasNoRangeLimitButAtMostNineDigits) {
  const char* const txt[2] = {"ul12", "Summe %9lu"};
  std::int32_t v = 0;
  console::win_change(console::kMenuWindow);
  hl.keys("123456789");
  hl.key(kDown);
  EXPECT_EQ(ui::edit_number(txt, &v), kDown);
  EXPECT_EQ(v, 123456789);
  hl.keys("1234567890");  // the tenth digit starts a new number
  hl.key(kDown);
  EXPECT_EQ(ui::edit_number(txt, &v), kDown);
  EXPECT_EQ(v, 0);
}

TEST_F(NumberTest, LineShowsEveryStepInTheHighlightColours) {
  std::string text;
  edit("us3", "Kellner:         %3u", 1, "12", &text);
  EXPECT_EQ(text, "Kellner:          12");
  EXPECT_TRUE(highlighted(0));
  edit("us5", "Tisch Nr.:     %5u", 0, "40000", &text);
  EXPECT_EQ(text, "Tisch Nr.:     40000");  // above 32767, shown unsigned
  edit("us3", "Kellner:         %3u", 1, "12-", &text);
  EXPECT_EQ(text, "Kellner:           0");
}

TEST_F(NumberTest, EndsAtTheFirstOtherEventAndLeavesItUnread) {
  const char* const txt[2] = {"us3", "%3u"};
  std::int16_t v = 0;
  console::win_change(console::kMenuWindow);
  hl.keys("42x5");
  hl.key(kDown);
  EXPECT_EQ(ui::edit_number(txt, &v), 'x');
  EXPECT_EQ(v, 42);
  EXPECT_EQ(ui::edit_number(txt, &v), kDown);
  EXPECT_EQ(v, 5);  // a new run starts a new number
}

struct PrintCase {
  const char* tag;
  const char* fmt;
  std::int32_t value;
  const char* text;
};

TEST_F(NumberTest, SprintNumber) {
  const PrintCase cases[] = {
      {"us3", "Kellner:         %3u", 1, "Kellner:           1"},
      {"us5", "Tisch Nr.:     %5u", -25536, "Tisch Nr.:     40000"},
      {"us5", "Baud Rate:     %5u", -7936, "Baud Rate:     57600"},
      {"us4", "Artikel Nr.:    %4u", 12, "Artikel Nr.:      12"},
      {"xs5", "%3d,%02d EUR", 1234, " 12,34 EUR"},  // hundredths: quotient and remainder
      {"xl9", "%6lu,%02lu", 123456, "  1234,56"},
      {"ul9", "%lu", 3000000, "3000000"},
      {"us3", "%s|%3u", 5, "|"},  // a text conversion is not fed a number
      {"us3", "100%% %u", 7, "100% 7"},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.fmt);
    const char* const txt[2] = {c.tag, c.fmt};
    char a[ui::kLineSize];
    if (c.tag[1] == 'l') {
      ui::sprint_number(a, txt, &c.value);
    } else {
      const auto v = std::int16_t(c.value);
      ui::sprint_number(a, txt, &v);
    }
    EXPECT_EQ(std::string(a), c.text);
  }
}

TEST_F(NumberTest, SprintNumberStaysInsideASmallBuffer) {
  const char* const txt[2] = {"us5", "Tisch Nr.:     %5u"};
  const std::int16_t v = 123;
  char a[8] = "xxxxxxx";
  ui::sprint_number(a, sizeof a, txt, &v);
  EXPECT_EQ(std::string(a), "Tisch N");
}

}  // namespace
