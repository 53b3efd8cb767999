/*
 * Feeds the console's key functions through a headless keyboard and checks what they deliver.
 * hl.key and hl.keys queue typed keys, ungetf puts a code back, and getfkey takes a pushed-back
 * code first and the typed keys after it, while fkbhit looks without taking. The pushed-back code
 * is kept by the console and not by the fixture, so SetUp resets it before each test.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

#include "platform/testing/headless.h"

namespace {

class Fkey : public ::testing::Test {
 protected:
  void SetUp() override { console::reset_keys(); }
  platform::testing::Headless hl;
};

TEST_F(Fkey, KeyCodes) {
  struct Case {
    int key;  // as the keyboard delivers it
    std::int16_t code;
  };
  // Codes from 0x80 up must stay positive: 0xFF widened from a signed char would come out as -1.
  const Case cases[] = {
      {'a', 'a'},
      {13, console::kKeyEnter},
      {27, console::kKeyEsc},
      {0x84, 0x84},  // ä
      {0x94, 0x94},
      {0xE1, 0xE1},
      {0xFF, 0xFF},
      {0x148, console::kKeyUp},
      {0x150, 0x150},
      {0x178, console::kKeyAlt1},
      {0x14B, console::kKeyLeft},
      {0x1FF, 0x1FF},
  };
  for (const Case& c : cases) hl.key(c.key);
  for (const Case& c : cases) EXPECT_EQ(console::getfkey(), c.code) << "key " << c.key;
}

TEST_F(Fkey, PushedBackCodeComesBeforeTypedKeys) {
  hl.keys("xy");
  console::ungetf(0x200);
  EXPECT_EQ(console::getfkey(), 0x200);
  EXPECT_EQ(console::getfkey(), 'x');
  EXPECT_EQ(console::getfkey(), 'y');
}

TEST_F(Fkey, OneSlotTheSecondPushWins) {
  console::ungetf(0x178);
  console::ungetf(-5);  // any 16-bit value
  EXPECT_EQ(console::getfkey(), -5);
  hl.key('z');
  EXPECT_EQ(console::getfkey(), 'z');
}

TEST_F(Fkey, KbhitSeesPushedBackCodesAndKeysWithoutTakingThem) {
  hl.on_idle = [] { return true; };  // repeated empty polls idle
  EXPECT_EQ(console::fkbhit(), 0);
  console::ungetf(0x100);
  EXPECT_EQ(console::fkbhit(), 1);
  EXPECT_EQ(console::fkbhit(), 1);
  EXPECT_EQ(console::getfkey(), 0x100);
  EXPECT_EQ(console::fkbhit(), 0);

  hl.key(0x147);
  EXPECT_EQ(console::fkbhit(), 1);
  EXPECT_EQ(console::fkbhit(), 1);
  EXPECT_EQ(console::getfkey(), console::kKeyHome);
  EXPECT_EQ(console::fkbhit(), 0);
}

TEST_F(Fkey, GetWaitsForAKey) {
  int idles = 0;
  // The first idle leaves getfkey without a key and the second queues q, so it has to keep waiting
  // through both.
  hl.on_idle = [&] {
    if (++idles == 2) hl.key('q');
    return true;
  };
  EXPECT_EQ(console::getfkey(), 'q');
  EXPECT_EQ(idles, 2);
}

}  // namespace
