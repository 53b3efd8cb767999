// The machine may hand the program every byte that is due at one poll
// instead of one byte per poll. Each byte still goes through the UART, the
// controller and the receive routine on its own, so the program reads the
// same from its ring, shows the same cells and sends the same bytes: the
// same peer, run both ways, must leave everything byte for byte the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/video.h"
#include "tests/support/line.h"

namespace {

using namespace linetest;

// How full the ring was when each byte came, noted by a handler in front of
// the receive routine: with one byte per poll the program has read the byte
// before; with all due bytes at once it has not.
int g_most_waiting = 0;
void noting_rxsio() {
  g_most_waiting = std::max<int>(g_most_waiting, serial::testuart());
  serial::rxsio();
}

struct Outcome {
  std::vector<std::uint8_t> screen;  // every cell: character, attribute
  std::array<std::int16_t, serial::kRingEntries> ring{};
  std::int16_t write_index = 0, read_index = 0;
  std::string sent;          // the station's bytes on the wire
  std::vector<int> results;  // of each exchange
  std::vector<int> read;     // what readuart returned afterwards
  std::string texts;         // the exchanges' texts
  int most_waiting = 0;
};

struct Case {
  const char* what;
  std::string first;  // the peer sends it when the run starts
  std::vector<Step> steps;
  int exchanges;  // rx_lsv2 calls; then readuart until the line and the ring are empty
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

const std::string kLong = "000599" + std::string(994, '0');

std::string text_with_line_ends() {
  std::string s;
  for (int i = 0; i < 40; ++i) s += "Zeile " + std::to_string(i) + (i % 3 ? "\r\n" : "\a\x7F\xE1 ");
  return s;
}

const Case kCases[] = {
    {"a 1000-character block", kEnq, {{kAck0, block(kLong)}, {kAck1, kEot}}, 1},
    {"two exchanges, the EOT and the next bid in one go",
     kEnq,
     {{kAck0, block(kLong)}, {kAck1, kEot + kEnq}, {kAck0, block("0005130001")}, {kAck1, kEot}},
     2},
    // The exchange ends at the bad character; the rest is read afterwards.
    {"a block with a character not allowed in it",
     kEnq,
     {{kAck0, "\x02" + std::string(300, '7') + "\x01" + std::string(300, '8') + "\x03\x30"}},
     1},
    {"a block with a wrong check, then a bid",
     kEnq,
     {{kAck0, block(std::string(500, '1')).substr(0, 503) + "\x7E" + kEnq}},
     1},
    {"text with line ends and control characters", text_with_line_ends(), {}, 0},
    // The routine counts the bid: what came before it is shown outside an
    // exchange, what follows in the receive monitor.
    {"text, a bid, more text", std::string(200, 'a') + kEnq + std::string(200, 'b'), {}, 0},
};

Outcome run(const Case& c, bool one_per_poll) {
  platform::testing::Headless hl;
  console::reset_keys();
  serial::reset_link();
  console::open_screen();
  serial::chsio(serial::baud, 2);
  hl.pace_lines();
  if (one_per_poll) platform::set_most_bytes_per_poll(1);
  platform::setvect(serial::I_Vect[1], noting_rxsio);
  g_most_waiting = 0;

  Outcome out;
  {
    Script script(hl, c.steps);
    hl.peer(2).send(c.first);
    for (int i = 0; i < c.exchanges; ++i) {
      char buf[1100] = {};
      out.results.push_back(serial::rx_lsv2(buf, sizeof buf));
      out.texts += std::string(buf) + "|";
    }
    while (hl.peer(2).pending() > 0 || serial::testuart() != 0) {
      out.read.push_back(serial::readuart());
    }
    out.sent = script.sent();
  }
  const platform::Video& v = platform::video();
  for (const auto& row : v.cells) {
    for (const platform::Cell& cell : row) {
      out.screen.push_back(cell.ch);
      out.screen.push_back(cell.attr);
    }
  }
  std::copy(std::begin(serial::rxbuffer), std::end(serial::rxbuffer), out.ring.begin());
  out.write_index = serial::rxcounter[0];
  out.read_index = serial::rxcounter[1];
  out.most_waiting = g_most_waiting;
  serial::drop_sio();
  serial::comact = 0;
  return out;
}

class DueBytes : public ::testing::TestWithParam<Case> {};

TEST_P(DueBytes, OneAPollOrAllAtOnceLeaveTheSame) {
  const Outcome single = run(GetParam(), true);
  const Outcome all = run(GetParam(), false);
  EXPECT_LE(single.most_waiting, 1) << "one byte a poll: each read before the next came";
  EXPECT_GT(all.most_waiting, 1) << "the due bytes came before the program read them";
  EXPECT_EQ(show(all.sent), show(single.sent));
  EXPECT_EQ(all.results, single.results);
  EXPECT_EQ(all.texts, single.texts);
  EXPECT_EQ(all.read, single.read);
  EXPECT_TRUE(all.screen == single.screen) << "the screen differs";
  EXPECT_TRUE(all.ring == single.ring) << "the ring differs";
  EXPECT_EQ(all.write_index, single.write_index);
  EXPECT_EQ(all.read_index, single.read_index);
}

INSTANTIATE_TEST_SUITE_P(Streams, DueBytes, ::testing::ValuesIn(kCases));

}  // namespace
