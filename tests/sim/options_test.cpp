/*
 * Runs parse_options on argument lists and checks what it leaves in Options on success and what it
 * writes to error on failure. Accepted lines go through one Options object in turn, so a value
 * left over from an earlier call would show in a later one. Refused lines each get a fresh Options
 * and error, and their messages are compared in part or, for cut values, in full.
 */
#include "sim/options.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(SimOptions, FamilyLineAndOptions) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse_options(
      {"garno", "pty:/tmp/x", "--terminal", "5", "--quiet", "--capture", "c.txt", "--baud", "1200"},
      o, error))
      << error;
  EXPECT_EQ(o.family, "garno");
  EXPECT_EQ(o.line, "pty:/tmp/x");
  EXPECT_EQ(o.terminal_seconds, 5);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.capture, "c.txt");
  EXPECT_EQ(o.capture_format, "text");
  EXPECT_EQ(o.baud, 1200u);
  EXPECT_TRUE(o.dsr && o.cts);
  ASSERT_TRUE(parse_options({"garno", "/dev/ttyUSB0", "--dsr", "off", "--cts", "on"}, o, error))
      << error;
  EXPECT_FALSE(o.dsr);
  EXPECT_TRUE(o.cts);
  // Options may stand before FAMILY and LINE, and --capture-format before the --capture it depends
  // on.
  ASSERT_TRUE(parse_options(
      {"--bad-check", "3", "kav", "/dev/ttyUSB0", "--capture-format", "pcapng", "--capture", "c"},
      o, error))
      << error;
  EXPECT_EQ(o.bad_check, 3);
  EXPECT_EQ(o.capture_format, "pcapng");
  // The first call put 5 into this same object; 0 here shows that a parse starts from the
  // defaults.
  EXPECT_EQ(o.terminal_seconds, 0);
  // --help is enough by itself, although an empty argument list is refused for want of FAMILY and
  // LINE.
  ASSERT_TRUE(parse_options({"--help"}, o, error));
  EXPECT_TRUE(o.help);
}

TEST(SimOptions, MistakesAreNamed) {
  struct Case {
    std::vector<std::string> args;
    const char* in_message;
  };
  // For --baud 12345 both neighbours are named, as it lies between 115200 / 10 = 11520 and 115200
  // / 9 = 12800.
  const Case cases[] = {
      {{}, "FAMILY and a LINE"},
      {{"garno"}, "FAMILY and a LINE"},
      {{"garno", "/dev/x", "--dsr"}, "option '--dsr' needs on or off"},
      {{"garno", "/dev/x", "--cts", "low"}, "option '--cts' needs on or off"},
      {{"garno", "a", "b"}, "FAMILY and a LINE"},
      {{"garno4", "/dev/x"}, "unknown family 'garno4'"},
      {{"mirax", "/dev/x", "--terminal", "5"}, "'--terminal' is for garno and tolv500"},
      {{"garno", "/dev/x", "--bad-check", "2"}, "'--bad-check' is for kav"},
      {{"kav", "/dev/x", "--bad-check", "0"}, "'0' is not a number from 1"},
      {{"kav", "/dev/x", "--bad-check"}, "needs a value"},
      {{"garno", "/dev/x", "--terminal", "5s"}, "'5s' is not a number"},
      {{"garno", "/dev/x", "--baud", "0"}, "'0' is not a bit rate"},
      {{"garno", "/dev/x", "--baud", "12345"}, "the nearest are 11520 and 12800"},
      {{"garno", "/dev/x", "--capture"}, "needs a file"},
      {{"garno", "/dev/x", "--capture", "c", "--capture-format", "pcap"}, "needs text or pcapng"},
      {{"garno", "/dev/x", "--capture-format", "pcapng"}, "needs a capture (--capture FILE)"},
      {{"garno", "/dev/x", "--verbose"}, "unknown option '--verbose'"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(parse_options(c.args, o, error)) << c.in_message;
    EXPECT_NE(error.find(c.in_message), std::string::npos) << error;
  }
}

// A value echoed in a message is cut, with an ellipsis, never inside a
// character.
TEST(SimOptions, LongValuesAreCutInMessages) {
  const std::string long_name(100000, 'g');
  // The two-byte umlaut fills bytes 80 and 81, so a cut at 80 would split it and only 79 bytes are
  // kept. An option's dashes count too: "--" and 78 letters make 80.
  const std::string umlauts = std::string(79, 'g') + "\xC3\xBC" + std::string(50, 'g');
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{long_name, "/dev/x"},
       "unknown family '" + std::string(80, 'g') +
           "\u2026' (garno, tolv500, tolv600, mirax or kav)"},
      {{umlauts, "/dev/x"},
       "unknown family '" + std::string(79, 'g') +
           "\u2026' (garno, tolv500, tolv600, mirax or kav)"},
      {{"garno", "/dev/x", "--" + long_name},
       "unknown option '--" + std::string(78, 'g') + "\u2026'"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(parse_options(c.args, o, error));
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
}  // namespace sim
