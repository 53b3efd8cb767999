/*
 * Runs a table of texts through paths::parse_rate and compares its return value, the rate and the
 * full error text with what each row expects.
 */
#include "paths/rates.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Rates, WhatADivisorGivesIsTakenTheRestNamesTheNearest) {
  struct Case {
    const char* text;
    std::uint32_t rate;  // 0: refused
    const char* error;
  };
  // 115200 / 7 is 16457.14, so 16457 is taken. 12345 lies between 115200 / 10 = 11520 and 115200 /
  // 9 = 12800, so the refusal names those two; above 115200 there is no faster neighbour, and the
  // text names the fastest instead.
  const Case cases[] = {
      {"9600", 9600, ""},
      {"115200", 115200, ""},
      {"57600", 57600, ""},
      {"16457", 16457, ""},  // divisor 7, the fraction dropped
      {"1001", 1001, ""},    // divisor 115
      {"1", 1, ""},          // the latch's largest divisor
      {"12345", 0,
       "'12345' is not a rate of the serial port (115200 divided by a whole number); the nearest "
       "are 11520 and 12800"},
      {"1000", 0,
       "'1000' is not a rate of the serial port (115200 divided by a whole number); the nearest "
       "are 993 and 1001"},
      {"76800", 0,
       "'76800' is not a rate of the serial port (115200 divided by a whole number); the nearest "
       "are 57600 and 115200"},
      {"230400", 0,
       "'230400' is not a rate of the serial port (115200 divided by a whole number); the "
       "fastest is 115200"},
      {"0", 0, "'0' is not a bit rate (a whole number, 115200 divided by one)"},
      {"-9600", 0, "'-9600' is not a bit rate (a whole number, 115200 divided by one)"},
      {"9600x", 0, "'9600x' is not a bit rate (a whole number, 115200 divided by one)"},
      {"", 0, "'' is not a bit rate (a whole number, 115200 divided by one)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Zero beforehand, so that one comparison serves refused rows too: after a false return the
    // rate must still read 0.
    std::uint32_t rate = 0;
    std::string error;
    EXPECT_EQ(paths::parse_rate(c.text, rate, error), c.rate != 0);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
