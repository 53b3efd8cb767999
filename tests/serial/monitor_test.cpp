/*
 * Checks what the serial monitor shows, and in which window, as characters are sent with writeuart
 * or taken with readuart. A table of cases runs through one parameterised test, which sets the rx,
 * tx, protokoll and chkflg globals, moves the characters and reads the windows back. With rx set
 * the text belongs in window 0, with tx alone in window 1, with neither in window 2, while window
 * 3 stays the active one. The tests after it follow sequences that a table row cannot hold:
 * windows taking turns, a family's hook replaced, and readuart waiting for a character or a key.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "platform/conio.h"
#include "tests/support/line.h"

namespace {

using linetest::Line;

struct Shown {
  int y;                // window line
  std::string text;     // from column 1
  std::string colours;  // text colour of each character, hex digits
};

struct Case {
  const char* what;
  int rx, tx, protokoll, chkflg;
  bool send;  // writeuart, else received and taken with readuart
  // Passed to writeuart only, so it has no effect on a received case.
  int hex;
  std::string chars;
  // With -1 the shown list must stay empty, because its entries are looked up in this window.
  int window;  // where it shows, -1 nowhere
  std::vector<Shown> shown;
};

// Split after the first byte because a hex escape takes in all hex digits that follow: "\x020A"
// would be read as one character.
const std::string kControls = std::string("\x02") + "0A\x7F\xE1\x10\x03\x04\x15";

// The line-end cases rest on a width of 78 columns. After 75 letters " DLE " starts in column 76,
// so " DL" fills the line and "E " opens the next; after 76 letters only " 0" of " 01" still fits.
const Case kCases[] = {
    // No exchange: the message window, received and sent shown differently.
    {"received outside an exchange",
     0,
     0,
     0,
     0,
     false,
     0,
     "A\n\r\x07",
     2,
     {{2, "A", "0"}, {3, " 07", "444"}}},
    {"received high characters",
     0,
     0,
     1,
     0,
     false,
     0,
     "\x84\x7F\xFF",
     2,
     {{2, "\x84\x7F\xFF", "000"}}},
    {"sent outside an exchange",
     0,
     0,
     0,
     0,
     true,
     0,
     "A\n\r\x07\x7F",
     2,
     {{2, "A 0A 0D 07 7F", "0444444444444"}, {3, "", ""}}},
    {"hex flag has no effect outside an exchange", 0, 0, 1, 0, true, 1, "A", 2, {{2, "A", "0"}}},
    // LSV2 rules in the receive monitor.
    {"ENQ starts a new monitor line",
     1,
     0,
     1,
     0,
     false,
     0,
     "\x05",
     0,
     {{2, "", ""}, {3, "ENQ", "222"}}},
    {"ENQ after ETX is the check character",
     1,
     0,
     1,
     1,
     false,
     0,
     "\x05",
     0,
     {{2, " 05", "222"}, {3, "", ""}}},
    {"LSV2 characters received",
     1,
     0,
     1,
     0,
     false,
     0,
     kControls,
     0,
     {{2, " STX 0A\x7F\xE1 DLE  ETX  EOT  15", "22222F777FFFFF222222222222222"}}},
    // A name or a hex value that reaches the window's last column goes on
    // on the next line.
    {"LSV2 name at the end of a receive monitor line",
     1,
     0,
     1,
     0,
     false,
     0,
     std::string(75, 'a') + "\x10" + "b",
     0,
     {{2, std::string(75, 'a') + " DL", std::string(75, '7') + "FFF"}, {3, "E b", "FF7"}}},
    {"LSV2 hex value at the end of a send monitor line",
     0,
     1,
     1,
     0,
     true,
     0,
     std::string(76, 'a') + "\x01" + "c",
     1,
     {{2, std::string(76, 'a') + " 0", std::string(76, '7') + "55"}, {3, "1c", "57"}}},
    {"LSV2 characters sent in the send monitor",
     0,
     1,
     1,
     0,
     true,
     0,
     kControls,
     1,
     {{2, " STX 0A\x7F\xE1 DLE  ETX  EOT  15", "55555F777FFFFF555555555555555"}}},
    {"sent with the hex flag", 0, 1, 1, 0, true, 1, "A0", 1, {{2, " 41 30", "444444"}}},
    {"both flags: receive monitor, received", 1, 1, 1, 0, false, 0, "A", 0, {{2, "A", "7"}}},
    {"both flags: receive monitor, sent", 1, 1, 1, 0, true, 0, "A", 0, {{2, "A", "7"}}},
    {"family not known: nothing shown, received", 1, 0, 0, 0, false, 0, "A\x05", -1, {}},
    {"family not known: nothing shown, sent", 0, 1, 0, 0, true, 0, "A\x05", -1, {}},
    {"other family value: nothing shown", 1, 0, 7, 0, false, 0, "A", -1, {}},
    // MIRAX and KAV rules.
    {"MIRAX answers end the line",
     1,
     0,
     2,
     0,
     false,
     0,
     "FA5YZx@q\x05R1f2",
     0,
     {{2, "F", "2"}, {3, "A5YZ 78@q 05R", "3777444334442"}, {4, "1f", "72"}, {5, "2", "7"}}},
    {"KAV sent in the send monitor",
     0,
     1,
     3,
     0,
     true,
     0,
     "K9WEBCSTQ",
     1,
     {{2, "K9WEBCSTQ", "373333333"}}},
    {"KAV sent with the hex flag", 0, 1, 3, 0, true, 1, "R", 1, {{2, " 52", "444"}}},
};

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// The character families' hooks as the station's family list hands them in.
class WithFamilies : public Line {
 protected:
  // The number is the protokoll value the hook serves. Family 7 gets none here, and its case
  // expects blank windows.
  void SetUp() override {
    Line::SetUp();
    serial::set_charout(2, serial::MIRAX_Charout);
    serial::set_charout(3, serial::MIRAX_Charout);
  }
};

class Monitor : public WithFamilies, public ::testing::WithParamInterface<Case> {};

TEST_P(Monitor, ShowsEachCharacterByTheRules) {
  const Case& c = GetParam();
  serial::rx = static_cast<std::int16_t>(c.rx);
  serial::tx = static_cast<std::int16_t>(c.tx);
  serial::protokoll = static_cast<std::int16_t>(c.protokoll);
  serial::chkflg = static_cast<std::int16_t>(c.chkflg);
  if (c.send) {
    // The cast keeps bytes from 0x80 up positive: where char is signed, 0xE1 would otherwise
    // arrive as -31.
    for (char ch : c.chars) serial::writeuart(static_cast<unsigned char>(ch), c.hex);
    // The hex flag changes the display only: "A0" shows as " 41 30" but still goes out as two
    // bytes.
    EXPECT_EQ(peer().sent_text(), c.chars);
  } else {
    peer().send(c.chars);
    deliver();
    serial::rx = static_cast<std::int16_t>(c.rx);  // the received ENQs counted up
    for (char ch : c.chars) EXPECT_EQ(serial::readuart(), static_cast<unsigned char>(ch));
    EXPECT_EQ(serial::testuart(), 0);
  }
  EXPECT_EQ(console::awind, 3) << "the active window is given back";
  // A window of -1 equals no number here, so all three windows are then checked for blankness.
  for (int nr = 0; nr < 3; ++nr) {
    if (nr == c.window) continue;
    EXPECT_TRUE(window_blank(nr)) << "window " << nr << ": " << wline(nr, 2);
  }
  for (const Shown& s : c.shown) {
    EXPECT_EQ(wline(c.window, s.y), s.text) << "line " << s.y;
    // The length of the colour string decides how many cells are compared.
    EXPECT_EQ(wcolours(c.window, 1, s.y, static_cast<int>(s.colours.size())), s.colours)
        << "line " << s.y;
    for (int x = 1; x <= static_cast<int>(s.text.size()); ++x) {
      EXPECT_EQ(wbg(c.window, x, s.y), console::wind[c.window].bc & 7) << "column " << x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, Monitor, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Test names may hold only letters, digits and underscores, and must be
                           // unique. Two descriptions that differ only in punctuation would
                           // collide.
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           return n;
                         });

class MonitorFlow : public WithFamilies {};

TEST_F(MonitorFlow, EachWindowContinuesWhereItStopped) {
  serial::protokoll = 1;
  platform::gotoxy(5, 7);  // in the menu window, active
  serial::rx = 1;
  peer().send("12");
  deliver();
  serial::readuart();
  serial::readuart();
  serial::rx = 0;
  serial::tx = 1;
  serial::writeuart('3', 0);
  // tx is still 1 here. With both flags set the receive monitor takes the character, so '4' joins
  // "12" in window 0.
  serial::rx = 1;
  peer().send("4");
  deliver();
  serial::readuart();
  serial::rx = 0;
  serial::writeuart('5', 0);
  serial::tx = 0;
  serial::writeuart('6', 0);
  serial::writeuart('7', 0);

  EXPECT_EQ(wline(0, 2), "124");
  EXPECT_EQ(wline(1, 2), "35");
  EXPECT_EQ(wline(2, 2), "67");
  EXPECT_EQ(console::awind, 3);
  EXPECT_EQ(platform::wherex(), 5);
  EXPECT_EQ(platform::wherey(), 7);
}

// Both characters arrive before either flag is set, so only the flags at each readuart can
// separate them. 'B', though received, lands in the send monitor.
TEST_F(MonitorFlow, TheWindowIsChosenWhenTheCharacterIsTaken) {
  serial::protokoll = 1;
  peer().send("AB");
  deliver();
  serial::rx = 1;
  serial::readuart();
  serial::rx = 0;
  serial::tx = 1;
  serial::readuart();
  EXPECT_EQ(wline(0, 2), "A");
  EXPECT_EQ(wline(1, 2), "B");
}

// A family number shown the LSV2 way, and then handed a way of its own:
// the characters after that are shown its way.
TEST_F(MonitorFlow, AFamilyHandedAnotherWayShowsItsWay) {
  serial::set_charout(4, serial::LSV2_Charout);
  serial::protokoll = 4;
  serial::rx = 1;
  peer().send("A1");
  deliver();
  serial::readuart();
  serial::readuart();
  serial::set_charout(4, serial::MIRAX_Charout);
  peer().send("A1");
  deliver();
  serial::readuart();
  serial::readuart();
  // The hook is set by a plain function call and not held by the fixture, so family 4 is cleared
  // here for the tests that follow.
  serial::set_charout(4, nullptr);
  EXPECT_EQ(wline(0, 2), "A1A1");
  // The LSV2 way colours "A1" as 7 and F, the MIRAX way as 3 and 7; the second pair continues on
  // the same line.
  EXPECT_EQ(wcolours(0, 1, 2, 4), "7F37");
}

TEST_F(MonitorFlow, AWaitingKeyEndsTheWaitOnlyWhileTheRingIsEmpty) {
  peer().send("x");
  deliver();
  hl.key('k');
  EXPECT_EQ(serial::readuart(), 'x');
  // The ring is empty now, so the waiting key ends the wait with -2, a value no received byte can
  // have.
  EXPECT_EQ(serial::readuart(), -2);
  EXPECT_EQ(console::fkbhit(), 1) << "the key stays for the keyboard routines";
  EXPECT_EQ(console::getfkey(), 'k');

  // A key pushed back with ungetf ends the wait as well, and it too is left for getfkey.
  console::ungetf(0x200);
  EXPECT_EQ(serial::readuart(), -2);
  EXPECT_EQ(console::ungetflag, 1);
  EXPECT_EQ(console::getfkey(), 0x200);
}

TEST_F(MonitorFlow, ReadWaitsForTheLine) {
  int idles = 0;
  hl.on_idle = [&] {
    // The character is sent only on the third idle call, so readuart has to keep idling until then
    // instead of returning early.
    if (++idles == 3) peer().send("z");
    return true;
  };
  EXPECT_EQ(serial::readuart(), 'z');
  EXPECT_GE(idles, 3);
  // The hook holds a reference to the local idles, so it must be gone before the test returns.
  hl.on_idle = nullptr;
}

}  // namespace
