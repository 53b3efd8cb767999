// The notes a capture gets: the end of each exchange on its port, in the
// journal's words, and nothing else the station reports.
#include "record/capture_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace record {
namespace {

using platform::events::Kind;

TEST(CaptureNotes, TheEndOfEachExchangeOnItsPort) {
  std::vector<std::pair<int, std::string>> notes;
  {
    CaptureNotes listener([&notes](int port, std::string_view words) {
      notes.emplace_back(port, std::string(words));
    });
    platform::events::report(Kind::kLsv2Sent, 2, "0018", 0, "acknowledged");
    platform::events::report(Kind::kMessage, 0, " Keine Bonierungen !");
    platform::events::report(Kind::kRecordSent, 3, "E");  // told before its bytes
    platform::events::report(Kind::kRecordReceived, 3, "T0070121", 1,
                             "wrong check 60 (expected 61), answered F");
    platform::events::report(Kind::kPort, 2, "9600 baud 8N2", 9600);
    platform::events::report(Kind::kLine, 1, "/dev/ttyUSB0", 0, "lost");
    platform::events::report(Kind::kFault, 2, "ETX dropped");
    platform::events::waiting("ENQ", 2);
    platform::events::report(Kind::kLsv2Received, 4, "\x81", 5, "wrong check received");
    platform::events::report(Kind::kLsv2Received, 0, "0019", 0, "received");  // no port
  }
  platform::events::report(Kind::kLsv2Sent, 2, "0018", 0, "acknowledged");  // gone
  EXPECT_EQ(notes, (std::vector<std::pair<int, std::string>>{
                       {2, "lsv2-sent \"0018\" -> 0 acknowledged"},
                       {3,
                        "record-received \"T0070121\" -> wrong check 60 (expected 61), "
                        "answered F"},
                       {4, "lsv2-received \"\xC3\xBC\" -> 5 wrong check received"},
                   }));
}

}  // namespace
}  // namespace record
