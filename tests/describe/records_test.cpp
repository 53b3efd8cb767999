// MIRAX and KAV records of both sides in words; where a letter means
// something else from each side, both are in the table.
#include <gtest/gtest.h>

#include "describe/kav.h"
#include "describe/mirax.h"

namespace describe {
namespace {

// Shared by both tables. The sender belongs to the case because the same record can read
// differently from each side: a MIRAX F is "other answer" from the station but "no bon record
// left" from the device.
struct Case {
  const char* record;
  From from;
  const char* meaning;
};
constexpr From S = From::kStation, D = From::kDevice;

TEST(MiraxMeaning, RecordsOfBothSides) {
  // Fields have fixed widths. 001 005 0123 002 0 is waiter 1, table 5, PLU 123, quantity 2, and a
  // last digit of 1 instead of 0 makes the record a storno. In a table record the waiter follows
  // the table, and waiter 000 means the table is cleared.
  const Case cases[] = {
      {"E", S, "poll"},
      {"R", S, "acknowledgement"},
      {"R", D, "acknowledgement"},
      {"F", S, "other answer"},
      {"F", D, "no bon record left"},
      {"00100501230020", D, "bon record: waiter 1, table 5, 2 x PLU 123"},
      {"00100501230011", D, "storno: waiter 1, table 5, 1 x PLU 123"},
      {"@012000", S, "table record: clear table 12"},
      {"@000001", S, "table record: open table 0 for waiter 1"},
      {"K005012", S, "credit count-up: count 5, waiter 12"},
      {"S005012", S, "credit cancel: count 5, waiter 12"},
      {"CYZ", S, "clear the day"},
      {"CXX", S, "clear record, not CYZ"},
      {"X", S, "not a MIRAX record"},
      {"", D, "no record"},
  };
  for (const Case& c : cases) EXPECT_EQ(mirax_meaning(c.record, c.from), c.meaning) << c.record;
}

TEST(KavMeaning, RecordsOfBothSides) {
  // Length decides where the letter does not: K with eight digits carries quantity and PLU, with
  // four the PLU alone. The device's @ record has a two-digit waiter, 012 03, and 00 there clears
  // the table, while the station's has three, 012 007. In T and W records the last digit switches:
  // 1 opens or releases, 0 clears or blocks.
  const Case cases[] = {
      {"E", S, "poll"},
      {"E", D, "poll"},
      {"R", S, "check right"},
      {"R", D, "check right"},
      {"F", D, "check wrong"},
      {"f", S, "check wrong"},
      {"@012007", S, "table record: table 12, waiter 7"},
      {"@01203", D, "open table 12 for waiter 3"},
      {"@01200", D, "clear table 12"},
      {"K00030025", S, "credit count-up: quantity 3, PLU 25"},
      {"K0025", S, "credit count-up: PLU 25"},
      {"S0025", S, "credit cancel: PLU 25"},
      {"S0025", D, "credit cancel: PLU 25"},
      {"Q012025", S, "automatic credit count-up: waiter 12, PLU 25"},
      {"q012025", D, "automatic credit cancel: waiter 12, PLU 25"},
      {"010001000", S, "data record: waiter 1, PLU 1, table 0"},
      {"A007", D, "release waiter 7"},
      {"B007", D, "block waiter 7"},
      {"C007", D, "delete waiter 7"},
      {"T0070121", D, "open table 12, waiter 7"},
      {"T0070120", D, "clear table 12, waiter 7"},
      {"W0071", D, "release waiter 7"},
      {"W0070", D, "block waiter 7"},
      {"Z", D, "not a KAV record"},
      {"Z", S, "not a KAV record"},
  };
  for (const Case& c : cases) EXPECT_EQ(kav_meaning(c.record, c.from), c.meaning) << c.record;
}

TEST(KavCheck, RightOrWrongWithTheOneExpected) {
  // The check seen comes first, the one expected second. Both print as hex without a prefix, and
  // the expected one is shown only when they differ.
  EXPECT_EQ(kav_check(0x61, 0x61), ", check 61 right");
  EXPECT_EQ(kav_check(0x60, 0x61), ", check 60 wrong (61)");
  // T is 54 and the seven digits together give 35, so the XOR is 61. It is the check that the
  // wrong 60 above is measured against.
  EXPECT_EQ(xor_of("T0070121"), 0x61);
}

}  // namespace
}  // namespace describe
