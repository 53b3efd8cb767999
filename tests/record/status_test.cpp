#include "record/status.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::events::Kind;
using platform::events::LineState;
using platform::events::report;
using platform::events::waiting;

// The row after what the station told, from the start.
TEST(StatusRow, SaysPortWaitLastResultAndFiles) {
  struct Case {
    const char* what;
    std::function<void()> told;
    const char* row;
  };
  const Case cases[] = {
      {"nothing yet: the files only", [] {}, "Journal: j.txt"},
      {"the port as opened, and the wait for a key",
       [] {
         report(Kind::kPort, 2, "9600 baud 8N2", 9600);
         waiting("Taste oder Zeichen", 2);
       },
       "COM2 sim:garno 9600 Bd 8N2 \u2502 wartet: Taste oder Zeichen \u2502 Journal: j.txt"},
      {"a bid unanswered after a NAK",
       [] {
         report(Kind::kPort, 2, "9600 baud 8N2", 9600);
         waiting("Antwort auf ENQ 2 von 6", 2);
       },
       "COM2 sim:garno 9600 Bd 8N2 \u2502 wartet: Antwort auf ENQ 2 von 6 \u2502 Journal: "
       "j.txt"},
      {"the last exchange, its long text cut, and a wait in code page 437",
       [] {
         report(Kind::kPort, 1, "19200 baud 8N2", 19200);
         report(Kind::kLsv2Received, 1, "01070000000300100100012", 5, "wrong check received");
         waiting(
             "Pr\x81"
             "fzeichen",
             1);
       },
       "COM1 /dev/ttyUSB0 19200 Bd 8N2 \u2502 wartet: Pr\u00fcfzeichen \u2502 zuletzt "
       "empfangen 0107000000030\u2026: 5 Pr\u00fcfzeichen falsch \u2502 Journal: j.txt"},
      {"a rate left as it was, a record with a wrong check, a line lost",
       [] {
         report(Kind::kPort, 2, "9600 baud 8N2", 9600);
         report(Kind::kPort, 2, "rate unchanged, 8N2", 0);
         report(Kind::kRecordReceived, 2, "T0070121", 1, "wrong check");
         platform::events::report_line(0, "sim:garno", LineState::kSimulatorEnded);
         report(Kind::kMessage, 0, "KAV: Tisch anlegen");
       },
       "COM2 sim:garno 9600 Bd 8N2 (Simulator beendet) \u2502 zuletzt Satz empfangen T0070121, "
       "Pr\u00fcfzeichen falsch \u2502 Journal: j.txt"},
      {"a server dropped for what it sent",
       [] {
         report(Kind::kPort, 2, "9600 baud 8N2", 9600);
         platform::events::report_line(2, "rfc2217:h:7000", LineState::kDropped,
                                       "dropped: the server reads no answers");
       },
       "COM2 sim:garno 9600 Bd 8N2 (Server getrennt) \u2502 Journal: j.txt"},
      {"a line lost",
       [] {
         report(Kind::kPort, 1, "19200 baud 8N2", 19200);
         platform::events::report_line(1, "/dev/ttyUSB0", LineState::kLost);
       },
       "COM1 /dev/ttyUSB0 19200 Bd 8N2 (Leitung weg) \u2502 Journal: j.txt"},
      {"a line back",
       [] {
         report(Kind::kPort, 1, "19200 baud 8N2", 19200);
         platform::events::report_line(1, "/dev/ttyUSB0", LineState::kLost);
         platform::events::report_line(1, "/dev/ttyUSB0", LineState::kBack);
       },
       "COM1 /dev/ttyUSB0 19200 Bd 8N2 (Leitung wieder da) \u2502 Journal: j.txt"},
      {"a port told again after its line was lost",
       [] {
         report(Kind::kPort, 1, "19200 baud 8N2", 19200);
         platform::events::report_line(1, "/dev/ttyUSB0", LineState::kLost);
         report(Kind::kPort, 2, "9600 baud 8N2", 9600);
       },
       "COM2 sim:garno 9600 Bd 8N2 \u2502 Journal: j.txt"},
      {"a sent block's result",
       [] {
         report(Kind::kPort, 2, "9600 baud 8N2", 9600);
         report(Kind::kLsv2Sent, 2, "0018", 2, "NAK to the block");
       },
       "COM2 sim:garno 9600 Bd 8N2 \u2502 zuletzt gesendet 0018: 2 NAK \u2502 Journal: j.txt"},
  };
  for (const Case& c : cases) {
    record::StatusRow row({"/dev/ttyUSB0", "sim:garno", "none", "none"}, "Journal: j.txt");
    const auto before = row.generation();
    c.told();
    EXPECT_EQ(row.text(), c.row) << c.what;
    EXPECT_EQ(row.generation() != before, std::string(c.what) != "nothing yet: the files only")
        << c.what;
  }
}

TEST(StatusRow, ALongWiringKeepsItsKindAndItsEnd) {
  record::StatusRow row({"none", "pty:/tmp/pruefplatz-e2e-ifzl41sg/com2", "none", "none"}, "");
  report(Kind::kPort, 2, "9600 baud 8N2", 9600);
  EXPECT_EQ(row.text(), "COM2 pty:\u2026zl41sg/com2 9600 Bd 8N2");
}

}  // namespace
