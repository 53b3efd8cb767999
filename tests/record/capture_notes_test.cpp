// The notes a capture gets: the end of each exchange on its port, in the
// journal's words with what the message means, and nothing else the
// station reports.
#include "record/capture_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "serial/link.h"
#include "station/family.h"

namespace record {
namespace {

using platform::events::Kind;

TEST(CaptureNotes, TheEndOfEachExchangeOnItsPort) {
  std::vector<std::pair<int, std::string>> notes;
  {
    // The listener hears events from its construction to the end of this block, so the report
    // after the block leaves no note. The words arrive as a view and are copied into a string for
    // the comparison later.
    CaptureNotes listener([&notes](int port, std::string_view words) {
      notes.emplace_back(port, std::string(words));
    });
    platform::events::report(Kind::kLsv2Sent, 2, "0018", 0, "acknowledged");
    platform::events::report(Kind::kMessage, 0, " Keine Bonierungen !");
    platform::events::report(Kind::kRecordSent, 3, "E");  // told before its bytes
    platform::events::report(Kind::kRecordReceived, 3, "T0070121", 1,
                             "wrong check 60 (expected 61), answered F");
    // These four reports name a real port, yet leave no note, because none of them ends an
    // exchange.
    platform::events::report(Kind::kPort, 2, "9600 baud 8N2", 9600);
    platform::events::report(Kind::kLine, 1, "/dev/ttyUSB0", 0, "lost");
    platform::events::report(Kind::kFault, 2, "ETX dropped");
    platform::events::waiting("ENQ", 2);
    // Byte 81 is ü in code page 437; the note has it in UTF-8 as C3 BC.
    platform::events::report(Kind::kLsv2Received, 4, "\x81", 5, "wrong check received");
    platform::events::report(Kind::kLsv2Received, 0, "0019", 0, "received");  // no port
  }
  platform::events::report(Kind::kLsv2Sent, 2, "0018", 0, "acknowledged");  // gone
  // The notes stand in the order of the reports. A block's note gives the code before the words
  // (-> 0 acknowledged), a record's only the words, although its code was 1.
  EXPECT_EQ(notes, (std::vector<std::pair<int, std::string>>{
                       {2, "lsv2-sent \"0018\" -> 0 acknowledged: bon query"},
                       {3,
                        "record-received \"T0070121\" -> wrong check 60 (expected 61), "
                        "answered F"},
                       {4,
                        "lsv2-received \"\xC3\xBC\" -> 5 wrong check received: not a GARNO 4 "
                        "message"},
                   }));
}

// The family of records on a port, noted when it changes: at the first
// record of another family, and again after blocks came between.
TEST(CaptureNotes, TheFamilyOfRecordsWhenItChanges) {
  // The families differ in name, protokoll and character event; the empty lambdas fill callbacks
  // this test does not look at.
  const auto family = [](const char* name, std::int16_t protokoll, std::int16_t event) {
    return station::Family{.name = name,
                           .reset = nullptr,
                           .protokoll = protokoll,
                           .block_node = station::kNoBlocks,
                           .decode_block = nullptr,
                           .char_event = event,
                           .decode_chars = [] {},
                           .charout = [](std::int16_t) {},
                           .auto_mode = 0,
                           .auto_request = nullptr,
                           .record_check = false};
  };
  // Static storage keeps the families and the list valid until set_families({}) replaces them.
  static const station::Family mirax = family("MIRAX", 3, console::kEvCharsFirst);
  static const station::Family kav = family("KAV", 4, console::kEvCharsFirst + 1);
  static const station::Family* const list[] = {&mirax, &kav};
  ASSERT_EQ(station::set_families(list), "");
  std::vector<std::pair<int, std::string>> families;
  {
    CaptureNotes listener([](int, std::string_view) {},
                          [&families](int port, std::string_view name) {
                            families.emplace_back(port, std::string(name));
                          });
    // serial::protokoll picks the family with the same number, here 4 for KAV. Port 2 is noted at
    // its first record and not at its second, and port 3 gets a KAV of its own, so the last family
    // is kept per port.
    serial::protokoll = 4;
    platform::events::report(Kind::kRecordSent, 2, "E");
    platform::events::report(Kind::kRecordReceived, 2, "A007", 0, "check right, answered R");
    platform::events::report(Kind::kRecordSent, 3, "E");
    serial::protokoll = 3;
    platform::events::report(Kind::kRecordSent, 2, "E");
    // The block on port 2 makes the listener forget the family there: the next record names MIRAX
    // again, the one after it does not.
    serial::protokoll = serial::kProtokollLsv2;
    platform::events::report(Kind::kLsv2Sent, 2, "0018", 0, "acknowledged");
    serial::protokoll = 3;
    platform::events::report(Kind::kRecordSent, 2, "E");
    platform::events::report(Kind::kRecordSent, 2, "E");
  }
  // Both settings are shared by the process and would otherwise reach later tests.
  serial::protokoll = 0;
  station::set_families({});
  EXPECT_EQ(families, (std::vector<std::pair<int, std::string>>{
                          {2, "KAV"}, {3, "KAV"}, {2, "MIRAX"}, {2, "MIRAX"}}));
}

}  // namespace
}  // namespace record
