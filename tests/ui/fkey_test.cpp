/*
 * Checks that getfkey returns typed keys in order, lets a pushed-back code go first and waits when
 * there is neither, and that fkbhit reports a waiting code without consuming it.
 */
#include "ui/fkey.h"

#include <gtest/gtest.h>

#include "platform/host/headless.h"

namespace {

class Fkey : public ::testing::Test {
 protected:
  // The pushed-back slot is global, so a code left by one test would be read first by the next.
  void SetUp() override {
    ui::ungetflag = 0;
    ui::ungetwert = 0;
  }
  platform::host::Headless hl;
};

TEST_F(Fkey, KeyCodes) {
  struct Case {
    int key;  // as the keyboard delivers it
    std::int16_t code;
  };
  const Case cases[] = {
      {'a', 'a'},     {13, ui::kKeyEnter},   {27, ui::kKeyEsc},     {0x84, 0x84},  // ä
      {0x94, 0x94},   {0xE1, 0xE1},          {0xFF, 0xFF},          {0x148, ui::kKeyUp},
      {0x150, 0x150}, {0x178, ui::kKeyAlt1}, {0x14B, ui::kKeyLeft}, {0x1FF, 0x1FF},
  };
  // All keys are queued before the first read, so their order is checked along with the codes.
  for (const Case& c : cases) hl.key(c.key);
  for (const Case& c : cases) EXPECT_EQ(ui::getfkey(), c.code) << "key " << c.key;
}

TEST_F(Fkey, PushedBackCodeComesBeforeTypedKeys) {
  hl.keys("xy");
  ui::ungetf(0x200);
  EXPECT_EQ(ui::getfkey(), 0x200);
  EXPECT_EQ(ui::getfkey(), 'x');
  EXPECT_EQ(ui::getfkey(), 'y');
}

TEST_F(Fkey, OneSlotTheSecondPushWins) {
  ui::ungetf(0x178);
  ui::ungetf(-5);  // any 16-bit value
  EXPECT_EQ(ui::getfkey(), -5);
  hl.key('z');
  EXPECT_EQ(ui::getfkey(), 'z');
}

TEST_F(Fkey, KbhitSeesPushedBackCodesAndKeysWithoutTakingThem) {
  hl.on_idle = [] { return true; };  // repeated empty polls idle
  EXPECT_EQ(ui::fkbhit(), 0);
  ui::ungetf(0x100);
  EXPECT_EQ(ui::fkbhit(), 1);
  EXPECT_EQ(ui::fkbhit(), 1);
  EXPECT_EQ(ui::getfkey(), 0x100);
  EXPECT_EQ(ui::fkbhit(), 0);

  hl.key(0x147);
  EXPECT_EQ(ui::fkbhit(), 1);
  EXPECT_EQ(ui::fkbhit(), 1);
  EXPECT_EQ(ui::getfkey(), ui::kKeyHome);
  EXPECT_EQ(ui::fkbhit(), 0);
}

TEST_F(Fkey, GetWaitsForAKey) {
  // The key arrives only in the second idle call, so getfkey has to keep polling until then and
  // stop idling once it is there.
  int idles = 0;
  hl.on_idle = [&] {
    if (++idles == 2) hl.key('q');
    return true;
  };
  EXPECT_EQ(ui::getfkey(), 'q');
  EXPECT_EQ(idles, 2);
}

}  // namespace
