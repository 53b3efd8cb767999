/*
 * Checks tolv::hex::scan(), which reads two-digit hex fields from a text position into the
 * variables it is given and returns how many it filled, and word(), which joins two such fields
 * into a signed 16-bit number.
 */
#include "tolv/hex.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct ScanCase {
  const char* what;
  const char* text;
  std::size_t pos;
  int read;
  std::int16_t a, b, c;  // before: 0x71, 0x72, 0x73
};

// In 554012G4C9 the field 12 is read from position 4, then G stops the scan, so one field counts
// and 72 and 73 stay. A lone last digit still counts as a field: 9 gives 09.
const ScanCase kScans[] = {
    {"upper case", "5540123CC9", 4, 3, 0x12, 0x3C, 0xC9},
    {"lower case", "5540123cc9", 4, 3, 0x12, 0x3C, 0xC9},
    {"mixed case", "5540aBCdeF", 4, 3, 0xAB, 0xCD, 0xEF},
    {"last field of one digit", "5540123C9", 4, 3, 0x12, 0x3C, 0x09},
    {"text ends after two fields", "5540123C", 4, 2, 0x12, 0x3C, 0x73},
    {"text ends inside the first", "55401", 4, 1, 0x01, 0x72, 0x73},
    {"text ends where the fields begin", "5540", 4, 0, 0x71, 0x72, 0x73},
    {"fields begin past the end", "55", 4, 0, 0x71, 0x72, 0x73},
    {"a character that is no digit ends the fields", "554012G4C9", 4, 1, 0x12, 0x72, 0x73},
    {"from a later byte", "5540123CC900070C00", 12, 3, 0x07, 0x0C, 0x00},
};

TEST(HexTest, FieldsAreReadUpToTheEndOfTheTextAndTheRestKeepTheirValues) {
  for (const ScanCase& c : kScans) {
    SCOPED_TRACE(c.what);
    std::int16_t a = 0x71, b = 0x72, x = 0x73;
    EXPECT_EQ(tolv::hex::scan(c.text, c.pos, a, b, x), c.read);
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(x, c.c);
  }
}

TEST(HexTest, TwoByteNumbersComeLowByteFirst) {
  // In 0201 the low byte is 02 and the high byte 01, so 1 * 256 + 2 = 258; 0080 gives 8000 hex,
  // which is -32768 when signed.
  struct {
    const char* text;
    std::int16_t value;
  } const cases[] = {{"0201", 258}, {"0C00", 12}, {"FFff", -1}, {"0080", -32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int16_t lo = 0, hi = 0;
    ASSERT_EQ(tolv::hex::scan(c.text, 0, lo, hi), 2);
    EXPECT_EQ(tolv::hex::word(lo, hi), c.value);
  }
}

}  // namespace
