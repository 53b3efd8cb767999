// TOLV texts of both sides in words.
#include "describe/tolv.h"

#include <gtest/gtest.h>

#include "describe/block.h"

namespace describe {
namespace {

TEST(TolvMeaning, TextsOfBothSides) {
  struct Case {
    const char* text;
    const char* meaning;
  };
  // Texts are hex pairs, with numbers of two bytes low byte first: 02 01 is PLU 0x0102 = 258, and
  // F4 01 is 0x01F4 = 500, shown as 5,00. The receiver's address stands before the sender's, so
  // 5540 leads what a terminal sends and follows the terminal's own address in the answers. A code
  // without words of its own is named by its number, but a text with a digit that is not hex, or
  // one ending after the first address, is no TOLV message at all.
  const Case cases[] = {
      {"5540123CB50007020103000C00", "booking of terminal 12 3C: waiter 7, table 12, 3 x PLU 258"},
      {"5540123CC900070C00", "table request of terminal 12 3C: waiter 7, table 12"},
      {"923C554005", "booking acknowledged, to terminal 92 3C"},
      {"923C5540CA060701F4010000",
       "table answer to terminal 92 3C: waiter 7, status 1 (held by another waiter), sum 5,00"},
      {"923C5540CA060705000000000",
       "table answer to terminal 92 3C: waiter 7, status 5 (table newly opened), sum 0,00"},
      {"923C5540CA0607090000000000",
       "table answer to terminal 92 3C: waiter 7, status 9 (unknown), sum 0,00"},
      {"55405540DE060702010300", "credit count-up: waiter 7, PLU 258, quantity 3"},
      {"55405540DF060502010300", "credit cancel: waiter 5, PLU 258, quantity 3"},
      {"55405540940100", "clear the day's totals"},
      {"55405540940180", "clear the month's totals"},
      {"5540123C77", "TOLV message with code 77"},
      {"55G0", "not a TOLV message"},
      {"5540", "not a TOLV message"},
  };
  for (const Case& c : cases) EXPECT_EQ(tolv_meaning(c.text), c.meaning) << c.text;
}

TEST(TolvBytes, PairsLowByteFirst) {
  const auto b = tolv_bytes("5540123CC900070C01");
  // Must stop the test on failure, as the lines below dereference b.
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size(), 9u);
  EXPECT_EQ(tolv_byte(*b, 0), 0x55u);
  // Bytes 7 and 8 are 0C 01, and the second is the high one, hence 0x010C.
  EXPECT_EQ(tolv_word(*b, 7), 0x010Cu);
  EXPECT_EQ(tolv_byte(*b, 9), 0u);  // past the end
  // A word that starts on the last byte takes its missing high byte as 0, so a short text yields a
  // smaller number instead of a read past the end.
  EXPECT_EQ(tolv_word(*b, 8), 0x01u);
  EXPECT_FALSE(tolv_bytes("55G0"));
}

// Each text in the words of its own family, by its TOLV mark alone: a GARNO
// 4 text whose fifth and sixth digits are 55 is still GARNO 4's.
TEST(BlockMeaning, TellsTheFamiliesApart) {
  struct Case {
    const char* text;
    const char* meaning;
  };
  // The mark is the full 5540, either at the start or after a four-digit terminal address.
  // 12345540CA... is therefore TOLV although it begins like any other number, while 000655 has
  // only the 55 in that place and stays GARNO 4's.
  const Case cases[] = {
      {"0018", "bon query"},
      {"000655", "delete everything, day"},
      {"5540123CC900070C00", "table request of terminal 12 3C: waiter 7, table 12"},
      {"923C554005", "booking acknowledged, to terminal 92 3C"},
      {"12345540CA0607050000000000",
       "table answer to terminal 12 34: waiter 7, status 5 (table newly opened), sum 0,00"},
      {"", "not a GARNO 4 message"},
  };
  for (const Case& c : cases) EXPECT_EQ(block_meaning(c.text), c.meaning) << c.text;
}

}  // namespace
}  // namespace describe
