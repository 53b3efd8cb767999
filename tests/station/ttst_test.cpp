/*
 * Drives station::ttst() on a headless machine and checks which code it hands back: a key, a
 * pushed-back event, a protocol event from the line or the timed repeat event. Each test queues
 * its first input and polls; while the poll finds nothing, hl.on_idle supplies the next key, byte
 * or second of clock time. Tests that leave serial::protokoll as set-up leaves it show how a first
 * ENQ selects LSV2.
 */
#include "station/ttst.h"

#include <gtest/gtest.h>

#include <string>

#include "app/registry.h"
#include "kav/kav.h"
#include "mirax/mirax.h"
#include "station/family.h"
#include "station/state.h"
#include "tests/support/line.h"

namespace {

using namespace linetest;

class Poll : public Line {
 protected:
  void SetUp() override {
    Line::SetUp();
    station::reset_state();
    ASSERT_EQ(station::set_families(app::families()), "");
  }
};

TEST_F(Poll, KeysFirstThenTheLine) {
  serial::protokoll = 2;
  peer().send("12");
  deliver();
  // Two characters already wait in the ring, yet the key and then the pushed-back event come out
  // before the line gets its turn.
  hl.key(console::kKeyAlt1);
  EXPECT_EQ(station::ttst(), 0x178);
  console::ungetf(console::kEvRedraw);
  EXPECT_EQ(station::ttst(), console::kEvRedraw);
  EXPECT_EQ(station::ttst(), mirax::kEvent);
}

TEST_F(Poll, MiraxAndKavEventsLeaveTheCharactersWaiting) {
  struct Case {
    std::int16_t family, event;
  };
  hl.on_idle = [] { return true; };  // polls without reading look idle to the machine
  for (const Case c : {Case{2, mirax::kEvent}, Case{3, kav::kEvent}}) {
    serial::protokoll = c.family;
    serial::flush_ring();
    // The literal is split because \x05AB would be read as one hex escape; the peer sends ENQ, A
    // and B.
    peer().send(
        "\x05"
        "AB");
    deliver();
    EXPECT_EQ(station::ttst(), c.event);
    // The same event comes again because the first poll took nothing from the ring; the ENQ does
    // not switch a known family to LSV2 either.
    EXPECT_EQ(station::ttst(), c.event);
    EXPECT_EQ(serial::testuart(), 3);
    EXPECT_EQ(serial::protokoll, c.family);
  }
  EXPECT_TRUE(peer().sent().empty());
  for (int nr = 0; nr < 3; ++nr) EXPECT_TRUE(window_blank(nr)) << nr;
}

TEST_F(Poll, BeforeTheFamilyIsKnownAnEnqSelectsLsv2AndIsNotAnswered) {
  serial::tx = 1;
  peer().send(
      "A\x05"
      "B");
  deliver();
  int idles = 0;
  hl.on_idle = [&] {
    if (++idles == 1) hl.key(console::kKeyEsc);  // ends the block receiver's wait for an ENQ
    return true;
  };
  EXPECT_EQ(station::ttst(), console::kKeyEsc);
  EXPECT_EQ(serial::protokoll, 1);
  EXPECT_EQ(serial::rx, 0);
  EXPECT_EQ(serial::tx, 0);
  EXPECT_TRUE(peer().sent().empty());
  EXPECT_EQ(wline(2, 2), "A 05B");
  EXPECT_EQ(wcolours(2, 1, 2, 5), "04440");
  EXPECT_EQ(serial::testuart(), 0);
}

TEST_F(Poll, TheSecondBidIsReceivedAsABlock) {
  // The first ENQ only selects the family; the second, sent at the first idle, is answered with
  // DLE 0. The check character of 0018 is 30^30^31^38 = 09, and 09^03 (ETX) gives the 0A shown
  // below.
  Script script(hl, {{kAck0, block("0018")}, {kAck1, kEot}});
  peer().send(kEnq);
  int idles = 0;
  hl.on_idle = [&] {
    if (++idles == 1) peer().send(kEnq);
    return idles < 5;
  };
  EXPECT_EQ(station::ttst(), console::kEvLsv2);
  EXPECT_STREQ(station::rbuff, "0018");
  EXPECT_EQ(show(script.sent()), show(script.expected()));
  EXPECT_EQ(wline(0, 3), "ENQ DLE 0 STX 0018 ETX  0A DLE 1 EOT");
}

TEST_F(Poll, AFailedBlockGivesNoEvent) {
  serial::protokoll = 1;
  // 0B is one bit off the right check character 0A, so no DLE 1 follows. STX has its own literal
  // because the digits 0018 would extend its hex escape.
  Script script(hl, {{kAck0, std::string("\x02") + "0018\x03\x0B"}});
  peer().send(kEnq);
  hl.on_idle = [&] {
    hl.key('x');
    return true;
  };
  EXPECT_EQ(station::ttst(), 'x');
  EXPECT_EQ(show(script.sent()), show(script.expected()));
}

TEST_F(Poll, AMessageComesBeforeTheRepeatEvent) {
  serial::protokoll = 1;
  station::reptime = 1;
  station::repwert = console::kEvRepeat;
  // The clock runs on while the block is received.
  std::string got;
  peer().on_byte = [&](std::uint8_t b) {
    got.push_back(static_cast<char>(b));
    if (got.size() >= 2 && got.substr(got.size() - 2) == kAck0) {
      // Ten seconds pass here and ten more after DLE 1, so the interval of 1 has long run out when
      // the message is returned.
      hl.advance_time(10);
      peer().send(block("12"));
    } else if (got.size() >= 2 && got.substr(got.size() - 2) == kAck1) {
      hl.advance_time(10);
      peer().send(kEot);
    }
  };
  peer().send(kEnq);
  EXPECT_EQ(station::ttst(), console::kEvLsv2);
  EXPECT_STREQ(station::rbuff, "12");
}

TEST_F(Poll, RepeatAfterTheSecondCounterAdvancedByMoreThanTheInterval) {
  struct Case {
    long start;
    std::int16_t reptime, repwert;
    long waited;  // seconds until the event
  };
  const Case cases[] = {
      {1000, 1, 376, 2},   {1000, 3, 376, 4},    {65535, 1, 376, 2},  // the low 16 bits wrap
      {131071, 2, 376, 3}, {1000, 1, 0x1234, 2},
  };
  for (const Case& c : cases) {
    hl.set_time(c.start);
    station::reptime = c.reptime;
    station::repwert = c.repwert;
    hl.on_idle = [&] {
      hl.advance_time(1);
      return true;
    };
    // The event needs more than reptime seconds: from 1000 with reptime 1, the first second gives
    // 1 > 1, which fails, and the next 2 > 1. From 65535 the low 16 bits run on to 0 and 1, and
    // the difference is still 2.
    EXPECT_EQ(station::ttst(), c.repwert) << c.start;
    EXPECT_EQ(hl.time() - c.start, c.waited) << c.start << " reptime " << c.reptime;
  }
}

TEST_F(Poll, NoRepeatWithoutIntervalOrEvent) {
  struct Case {
    std::int16_t reptime, repwert;
  };
  for (const Case c : {Case{0, 376}, Case{1, 0}, Case{0, 0}}) {
    station::reptime = c.reptime;
    station::repwert = c.repwert;
    int idles = 0;
    hl.on_idle = [&] {
      hl.advance_time(30);
      // By now 300 seconds have passed, so a zero in either field must have kept the event away.
      if (++idles == 10) hl.key('k');
      return true;
    };
    EXPECT_EQ(station::ttst(), 'k') << c.reptime << " " << c.repwert;
  }
}

}  // namespace
