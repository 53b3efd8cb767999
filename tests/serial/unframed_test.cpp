#include "serial/unframed.h"

#include <gtest/gtest.h>

#include "tests/support/heard.h"
#include "tests/support/line.h"

namespace {

using platform::events::Kind;

class Unframed : public linetest::Line {};

// The poll hands the exchange to the other side, a record of the station's
// own takes it back; each is told once, as it went on the line.
TEST_F(Unframed, PollAndOwnRecordSetWhoseExchangeItIs) {
  eventtest::Recorder heard;
  serial::tx = 1;
  serial::send_poll(5);
  EXPECT_EQ(serial::tx, 0);
  EXPECT_EQ(serial::rx, 1);
  EXPECT_EQ(serial::protokoll, 5);
  EXPECT_EQ(peer().sent_text(), "E");

  serial::own_record(6);
  EXPECT_EQ(serial::tx, 1);
  EXPECT_EQ(serial::rx, 0);
  EXPECT_EQ(serial::protokoll, 6);
  serial::send_record("K0012\xE1");
  EXPECT_EQ(peer().sent_text(), "EK0012\xE1");

  ASSERT_EQ(heard.events.size(), 2u);
  for (const eventtest::Heard& e : heard.events) {
    EXPECT_EQ(e.kind, Kind::kRecordSent);
    EXPECT_EQ(e.port, 2);
  }
  EXPECT_EQ(heard.events[0].text, "E");
  EXPECT_EQ(heard.events[1].text, "K0012\xE1");
}

}  // namespace
