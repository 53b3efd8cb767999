/*
 * Checks the texts that record::StatusRow builds from reported events: the status row cut to a
 * width, and the window title. Each test makes a row from four wirings, one for each port, and a
 * files text, then reports port, modem, line, wait or exchange events and compares the whole text.
 * The row has to exist before the events are told, so the tables keep their reports as functions
 * that the loop calls after making it. A width of 200 shows the parts uncut, the default width
 * shows what gives way at 80 columns.
 */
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
         // The port number picks the wiring: port 2 is shown with the second of the four,
         // sim:garno.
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
         // The row cuts the 23-character text to its first 13 characters and an ellipsis, and
         // shows the code and a German wording in place of the English meaning.
         report(Kind::kLsv2Received, 1, "01070000000300100100012", 5, "wrong check received");
         // The literal is split because "\x81f" would be read as one longer hex escape. Byte 81 is
         // the code page 437 u-umlaut, which the row gives as UTF-8.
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
         // A rate of 0 leaves the known one standing, so the row still says 9600 Bd.
         report(Kind::kPort, 2, "rate unchanged, 8N2", 0);
         report(Kind::kRecordReceived, 2, "T0070121", 1, "wrong check");
         // Told with port 0, yet the state shows at COM2, whose wiring is the same sim:garno.
         platform::events::report_line(0, "sim:garno", LineState::kSimulatorEnded);
         // A message is no result: the record received before it stays as the last one.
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
         // The newer state takes the place of the lost one; the two are not shown side by side.
         platform::events::report_line(1, "/dev/ttyUSB0", LineState::kBack);
       },
       "COM1 /dev/ttyUSB0 19200 Bd 8N2 (Leitung wieder da) \u2502 Journal: j.txt"},
      {"a port told again after its line was lost",
       [] {
         report(Kind::kPort, 1, "19200 baud 8N2", 19200);
         platform::events::report_line(1, "/dev/ttyUSB0", LineState::kLost);
         // A new port report moves the row to COM2 and drops the state of the line on COM1.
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
    // A new row for each case, so that no port, wait or result of an earlier case is expected in
    // it.
    record::StatusRow row({"/dev/ttyUSB0", "sim:garno", "none", "none"}, "Journal: j.txt");
    const auto before = row.generation();
    c.told();
    EXPECT_EQ(row.text(200), c.row) << c.what;
    // The generation has to move when something was told and stay when nothing was. The one silent
    // case is found by its words, so they must be the same here as in the table.
    EXPECT_EQ(row.generation() != before, std::string(c.what) != "nothing yet: the files only")
        << c.what;
  }
}

// Counts the bytes that do not continue a UTF-8 character (10xxxxxx): the ellipsis, E2 80 A6, is
// three bytes and one column.
std::size_t columns(const std::string& utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// In 80 columns the files go first, then the last result is cut; the
// port's state (rate, status lines, a lost line) and the wait stay whole.
TEST(StatusRow, FitsEightyColumnsKeepingTheLineStateAndTheWait) {
  struct Case {
    const char* what;
    std::function<void()> told;
    const char* row;
  };
  const Case cases[] = {
      {"short enough: all of it", [] { report(Kind::kPort, 2, "9600 baud 8N2", 9600); },
       "COM2 /dev/ttyUSB0 9600 Bd 8N2 \u2502 Journal: pruefung-2027-01-04.jsonl, "
       "Mitschnitt:\u2026"},
      {"the files go where they would be cut to nothing",
       [] {
         // Port state and wait take 70 columns. After a separator of 3 only 7 would be left for
         // the files, so they are dropped whole.
         report(Kind::kPort, 2, "9600 baud 8N2", 9600);
         report(Kind::kModem, 2, "DSR CTS DCD", 0xB0);
         waiting("Taste oder Zeichen", 2);
       },
       "COM2 /dev/ttyUSB0 9600 Bd 8N2 DSR CTS DCD \u2502 wartet: Taste oder Zeichen"},
      {"the last result is cut",
       [] {
         // Uncut, the result would end at column 86, so it loses its last word and the ellipsis
         // lands on column 80.
         report(Kind::kPort, 2, "9600 baud 8N2", 9600);
         report(Kind::kLsv2Received, 2, "01070000000300100100012", 5, "wrong check received");
       },
       "COM2 /dev/ttyUSB0 9600 Bd 8N2 \u2502 zuletzt empfangen 0107000000030\u2026: 5 "
       "Pr\u00fcfzeichen\u2026"},
      {"then the last result and the wiring go",
       [] {
         // With the wiring the port state and the wait would need 91 columns; without it they take
         // 78. CTS alone is shown with the missing DSR named.
         report(Kind::kPort, 2, "9600 baud 8N2", 9600);
         report(Kind::kModem, 2, "CTS", 0x10);
         platform::events::report_line(2, "/dev/ttyUSB0", platform::events::LineState::kLost);
         waiting("Antwort auf ENQ 2 von 6", 2);
         report(Kind::kLsv2Sent, 2, "0018", 2, "NAK to the block");
       },
       "COM2 9600 Bd 8N2 kein DSR, CTS (Leitung weg) \u2502 wartet: Antwort auf ENQ 2 von 6"},
      {"a rate set as another, and a long wait cut at its end",
       [] {
         // Even without the wiring the wait would end at column 84, so here it is cut, to exactly
         // 80.
         report(Kind::kPort, 2, "12800 baud 8N2", 12800, "menu 12345");
         platform::events::report_line(2, "/dev/ttyUSB0", platform::events::LineState::kBack);
         waiting("Antwort auf ENQ 2 von 6", 2);
       },
       "COM2 12800 Bd 8N2 (Men\u00fc 12345) (Leitung wieder da) \u2502 wartet: Antwort auf ENQ 2 "
       "\u2026"},
  };
  for (const Case& c : cases) {
    record::StatusRow row({"none", "/dev/ttyUSB0", "none", "none"},
                          "Journal: pruefung-2027-01-04.jsonl, Mitschnitt: pruefung.pcapng");
    c.told();
    const std::string text = row.text();
    EXPECT_EQ(text, c.row) << c.what;
    // Measured in columns, not bytes: separators, umlauts and ellipses take more than one byte
    // each.
    EXPECT_LE(columns(text), 80u) << c.what;
  }
}

// The title: no wiring and no files, the same state in the same order.
TEST(StatusRow, TitleSaysTheLineStateFirst) {
  record::StatusRow row({"none", "rfc2217:127.0.0.1:7000", "none", "none"}, "Journal: j.txt");
  EXPECT_EQ(row.title(), "pruefplatz");
  report(Kind::kPort, 2, "115200 baud 8N2", 115200, "menu 65535");
  report(Kind::kModem, 2, "DSR CTS DCD", 0xB0);
  // Port 3 is not the port shown, so its empty status lines must not replace those of COM2.
  report(Kind::kModem, 3, "none", 0);
  waiting("Taste oder Zeichen", 2);
  EXPECT_EQ(row.title(),
            "pruefplatz: COM2 115200 Bd 8N2 (Men\u00fc 65535) DSR CTS DCD | wartet: Taste oder "
            "Zeichen");
  // Status lines that are unknown, code -1, vanish from the title rather than being shown as off.
  report(Kind::kModem, 2, "unknown", -1);
  platform::events::report_line(2, "rfc2217:127.0.0.1:7000", platform::events::LineState::kBack);
  EXPECT_EQ(row.title(),
            "pruefplatz: COM2 115200 Bd 8N2 (Men\u00fc 65535) (Leitung wieder da) | wartet: "
            "Taste oder Zeichen");
}

// The wiring shrinks to 16 columns: "pty:", the ellipsis and the last 11 characters, enough to
// tell the port. The empty files text leaves no separator behind.
TEST(StatusRow, ALongWiringKeepsItsKindAndItsEnd) {
  record::StatusRow row({"none", "pty:/tmp/pruefplatz-e2e-ifzl41sg/com2", "none", "none"}, "");
  report(Kind::kPort, 2, "9600 baud 8N2", 9600);
  EXPECT_EQ(row.text(), "COM2 pty:\u2026zl41sg/com2 9600 Bd 8N2");
}

}  // namespace
