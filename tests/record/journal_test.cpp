/*
 * Checks the journal in two layers: first the functions that turn an event, a tally or the start
 * data into a line of text or JSON, then a live record::Journal fed through
 * platform::events::report. In the second layer the lines go through a callback into a vector, or
 * into a pipe whose reader stalls, and the clock is a lambda of the test. The journal also depends
 * on serial::comact, serial::protokoll and the list given to station::set_families. These are
 * shared by the process, so the test that sets them puts them back at its end.
 */
#include "record/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "capture/file_writer.h"
#include "console/keys.h"
#include "serial/link.h"
#include "station/family.h"

namespace {

using platform::events::Event;
using platform::events::Kind;
using record::Format;

// Builds an event without reporting it, so that the line functions can be tested with no listener.
// A colour of -1 means none: the text line then names no colour and the JSON field is null.
Event event(Kind kind, int port, std::string_view text, int code = 0, std::string_view meaning = {},
            int colour = -1) {
  Event e;
  e.kind = kind;
  e.port = port;
  e.text = text;
  e.code = code;
  e.meaning = meaning;
  e.colour = colour;
  return e;
}

// Every kind as a text line: the time, the port, the kind, and what it was,
// code page 437 as UTF-8 and the colour named where there is one; what a
// message means after a colon.
TEST(JournalLine, TextOfEachKind) {
  // The expected line is complete, with its padding and newline. A row that leaves out `about`
  // expects no colon and no meaning at the end.
  struct Case {
    Event e;
    const char* line;
    const char* about = "";
  };
  // A message is written bare with its leading blanks, the text of a block or record in quotes, so
  // an empty one still shows as "". Only blocks print their code: the record with code 1 and the
  // port with code 19200 show just words. Of the colour byte the low digit gives the name: 0x74 is
  // red, 0x7E yellow.
  const Case cases[] = {
      {event(Kind::kMessage, 0, " Kell  1 Pr.1 Ti   12"),
       "    1234  -     message           Kell  1 Pr.1 Ti   12\n"},
      {event(Kind::kMessage, 0, " STORNOBON", 0, {}, 0x74),
       "    1234  -     message          [red]  STORNOBON\n"},
      {event(Kind::kMessage, 0, "KAV: Tisch l\x94schen \xC4\xB3\xDA", 0, {}, 0x7E),
       "    1234  -     message          [yellow] KAV: Tisch löschen ─│┌\n"},
      {event(Kind::kLsv2Sent, 2, "0018", 0, "acknowledged"),
       "    1234  COM2  lsv2-sent        \"0018\" -> 0 acknowledged\n"},
      {event(Kind::kLsv2Sent, 2, "0018", 0, "acknowledged"),
       "    1234  COM2  lsv2-sent        \"0018\" -> 0 acknowledged: bon query\n", "bon query"},
      {event(Kind::kLsv2Received, 1, "", 8, "key pressed"),
       "    1234  COM1  lsv2-received    \"\" -> 8 key pressed\n"},
      {event(Kind::kRecordSent, 3, "E"), "    1234  COM3  record-sent      \"E\"\n"},
      {event(Kind::kRecordSent, 3, "E"), "    1234  COM3  record-sent      \"E\": poll\n", "poll"},
      {event(Kind::kRecordReceived, 2, "A007", 1, "wrong check 41 (expected 76), answered F"),
       "    1234  COM2  record-received  \"A007\" -> wrong check 41 (expected 76), answered F\n"},
      {event(Kind::kRecordReceived, 2, "A007", 1, "wrong check 41 (expected 76), answered F"),
       "    1234  COM2  record-received  \"A007\" -> wrong check 41 (expected 76), answered F: "
       "release waiter 7\n",
       "release waiter 7"},
      {event(Kind::kPort, 4, "19200 baud 8N2", 19200),
       "    1234  COM4  port             19200 baud 8N2\n"},
      {event(Kind::kLine, 0, "sim:kav", 0, "simulated device ended"),
       "    1234  -     line             sim:kav simulated device ended\n"},
      {event(Kind::kFault, 2, "wrong check", 0, "next block"),
       "    1234  COM2  fault            wrong check next block\n"},
  };
  // event_line does not work out the meaning itself but appends what it is given, which is why the
  // same event can stand in the table with and without one.
  for (const Case& c : cases) {
    EXPECT_EQ(record::event_line(Format::kText, 1234, c.e, c.about), c.line);
  }
}

// What a message means, in its family's words: blocks by their text, records
// by the family named; nothing for a record of no family known, for an
// empty text, or for an event that carries no message.
TEST(JournalLine, WhatEachMessageMeans) {
  // The family is passed by name; it is empty where the rows need none or where no family is
  // known.
  struct Case {
    Event e;
    const char* family;
    const char* about;
  };
  // The direction counts as well as the text: a received "F" says that no bon record is left, a
  // sent one is another answer. Likewise "@012007" sent is a table record for table 12 and waiter
  // 7, while "@01203" received opens table 12 for waiter 3. The text "0018" means a bon query as a
  // block and nothing as a message.
  const Case cases[] = {
      {event(Kind::kLsv2Sent, 2, "0018"), "", "bon query"},
      {event(Kind::kLsv2Received, 2, "01070000000300100100012000020010100000900"), "",
       "bon record, article: waiter 1, department 1, table 12, 2 x PLU 101, 9,00"},
      {event(Kind::kLsv2Sent, 2, "923C554005"), "", "booking acknowledged, to terminal 92 3C"},
      {event(Kind::kLsv2Received, 2, "", 8), "", ""},
      {event(Kind::kRecordSent, 2, "@012007"), "KAV", "table record: table 12, waiter 7"},
      {event(Kind::kRecordReceived, 2, "@01203"), "KAV", "open table 12 for waiter 3"},
      {event(Kind::kRecordReceived, 2, "F"), "MIRAX", "no bon record left"},
      {event(Kind::kRecordSent, 2, "F"), "MIRAX", "other answer"},
      {event(Kind::kRecordSent, 2, "E"), "", ""},
      {event(Kind::kMessage, 0, "0018"), "KAV", ""},
      {event(Kind::kPort, 2, "9600 baud 8N2", 9600), "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(record::message_meaning(c.e, c.family), c.about) << c.e.text;
  }
}

// The last line: how the run ended, the exchanges by result in the order
// they first came, and a plan's verdict.
TEST(JournalLine, EndCountsTheExchangesByResult) {
  // The counts 3, 8, 1 are in no sorted order, so a line that sorted them would fail.
  const std::vector<record::Tally> tallies = {
      {Kind::kLsv2Sent, 0, "acknowledged", 3},
      {Kind::kLsv2Received, 0, "received", 8},
      {Kind::kLsv2Sent, 3, "gave up after six bids", 1},
  };
  EXPECT_EQ(record::end_line(Format::kText, 9000, "the station ended", tallies, "passed"),
            "    9000  -     end              the station ended; 3 x lsv2-sent 0 acknowledged, "
            "8 x lsv2-received 0 received, 1 x lsv2-sent 3 gave up after six bids; plan passed\n");
  // With no verdict the part about the plan is left out, and an empty list of tallies is put into
  // words instead of leaving a gap.
  EXPECT_EQ(record::end_line(Format::kText, 12, "stopped by signal 15", {}),
            "      12  -     end              stopped by signal 15; no exchanges\n");
  const auto j =
      nlohmann::json::parse(record::end_line(Format::kJsonLines, 9000, "ended", tallies));
  EXPECT_EQ(j["kind"], "end");
  EXPECT_EQ(j["text"], "ended");
  EXPECT_TRUE(j["verdict"].is_null());
  ASSERT_EQ(j["exchanges"].size(), 3u);
  // Comparing the whole object also fails on a field too many, not just on a wrong value.
  EXPECT_EQ(j["exchanges"][2], nlohmann::json({{"kind", "lsv2-sent"},
                                               {"code", 3},
                                               {"meaning", "gave up after six bids"},
                                               {"count", 1}}));
}

// The time right-aligned in eight columns, wider where it needs more; a
// port outside COM1..COM4 as "-".
TEST(JournalLine, TimeAndPortColumns) {
  struct Case {
    std::int64_t ms;
    int port;
    int code;
    const char* line;
  };
  // 99999999 just fills the eight columns; the twelve digits after it are not cut but push the
  // rest of the line to the right. Port 5 has no COM name here, and a negative code is printed
  // with its sign.
  const Case cases[] = {
      {0, 2, 0, "       0  COM2  lsv2-sent        \"0018\" -> 0 ok\n"},
      {99'999'999, 1, 2, "99999999  COM1  lsv2-sent        \"0018\" -> 2 ok\n"},
      {123'456'789'012, 5, -1, "123456789012  -     lsv2-sent        \"0018\" -> -1 ok\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(record::event_line(Format::kText, c.ms,
                                 event(Kind::kLsv2Sent, c.port, "0018", c.code, "ok")),
              c.line);
  }
}

// The same events as JSON Lines, read back: one object per line with the
// same fields whatever the kind, null where a kind has none.
TEST(JournalLine, JsonLinesParseBack) {
  // The first text has code page 437 letters together with a quote and a backslash, which JSON
  // must escape. The last is given with its length of 3, since a view made from the bare literal
  // would end at the NUL.
  const Event events[] = {
      event(Kind::kMessage, 0, " \x84\x94\x81\xE1 \"quoted\" \\", 0, {}, 0x74),
      event(Kind::kLsv2Received, 2, "01070000", 5, "wrong check received"),
      event(Kind::kRecordSent, 2, "E"),
      event(Kind::kMessage, 0, std::string_view("\x01\x00z", 3)),
  };
  std::vector<nlohmann::json> parsed;
  for (const Event& e : events) {
    // Only the sent record is given a meaning, so the other objects must have null in "about".
    const std::string line =
        record::event_line(Format::kJsonLines, 42, e, e.kind == Kind::kRecordSent ? "poll" : "");
    ASSERT_EQ(line.back(), '\n');
    // The first newline must also be the last character: a reader that splits the file at newlines
    // then gets whole objects.
    ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line per event";
    parsed.push_back(nlohmann::json::parse(line));
  }
  for (const nlohmann::json& j : parsed) {
    EXPECT_EQ(j.at("time"), 42);
    // This check tells a null field from a missing one. The lookups by [] below cannot, because on
    // a json that is not const a missing key is added as null.
    for (const char* key : {"kind", "port", "text", "colour", "code", "meaning", "about"})
      EXPECT_TRUE(j.contains(key)) << key;
  }
  EXPECT_EQ(parsed[0]["kind"], "message");
  EXPECT_EQ(parsed[0]["text"], " äöüß \"quoted\" \\");
  EXPECT_EQ(parsed[0]["colour"], "red");
  EXPECT_TRUE(parsed[0]["port"].is_null());
  // The event's code is 0, yet a message has no result, so the field is null and not 0.
  EXPECT_TRUE(parsed[0]["code"].is_null());
  EXPECT_EQ(parsed[1]["kind"], "lsv2-received");
  EXPECT_EQ(parsed[1]["port"], 2);
  EXPECT_EQ(parsed[1]["code"], 5);
  EXPECT_EQ(parsed[1]["meaning"], "wrong check received");
  EXPECT_TRUE(parsed[1]["colour"].is_null());
  EXPECT_TRUE(parsed[2]["meaning"].is_null());
  EXPECT_EQ(parsed[2]["about"], "poll");
  EXPECT_TRUE(parsed[1]["about"].is_null());
  EXPECT_EQ(parsed[3]["text"], "☺ z");  // a NUL shows as a blank
}

// What the host gives (a path, an option's value) may be any bytes; the
// journal keeps UTF-8 as it is and writes U+FFFD for each byte that is not.
TEST(JournalLine, HostTextIsValidUtf8) {
  struct Case {
    std::string_view in;
    const char* out;
  };
  // The replacement is per byte and not per sequence: E2 94 followed by x lacks its third byte and
  // gives two U+FFFD, and the x is kept. Overlong forms, surrogates and values beyond the Unicode
  // range have the right bit pattern but are still not valid UTF-8.
  const Case cases[] = {
      {"/tmp/bad-\xFF\xFE.txt", "/tmp/bad-\uFFFD\uFFFD.txt"},
      {"/dev/ttyUSB0 \xC3\xA4\xE2\x94\x80\xF0\x9F\x98\x80", "/dev/ttyUSB0 ä─😀"},
      {"cut \xC3", "cut \uFFFD"},                                    // a character cut short
      {"\xE2\x94x", "\uFFFD\uFFFDx"},                                // ... in the middle
      {"\xC0\xAF \xE0\x80\xAF", "\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD"},  // overlong
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},                        // a surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},              // beyond U+10FFFF
      {"\x80z", "\uFFFDz"},                                          // a stray continuation
  };
  for (const Case& c : cases) {
    EXPECT_EQ(record::host_text(c.in), c.out) << c.in;
    // The same bytes serve as text and as meaning, so both fields are checked. A line event is
    // taken as host text: C3 A4 stays ä here, where a message would have each byte read as code
    // page 437.
    const Event lost = event(Kind::kLine, 2, c.in, 0, c.in);
    EXPECT_EQ(record::event_line(Format::kText, 0, lost),
              std::string("       0  COM2  line             ") + c.out + ' ' + c.out + '\n');
    const auto j = nlohmann::json::parse(record::event_line(Format::kJsonLines, 0, lost));
    EXPECT_EQ(j["text"], c.out);
    EXPECT_EQ(j["meaning"], c.out);
  }
  // The start line has host text of its own, the version and each port's wiring, which must be
  // cleaned in the same way or the JSON would not parse.
  record::Start start;
  start.version = "1.0\xFF";
  start.ports = {{2, "replay:/tmp/bad-\xFF\xFE.txt"}};
  const auto j = nlohmann::json::parse(record::start_line(Format::kJsonLines, start));
  EXPECT_EQ(j["version"], "1.0\uFFFD");
  EXPECT_EQ(j["ports"][0]["wiring"], "replay:/tmp/bad-\uFFFD\uFFFD.txt");
  EXPECT_NE(
      record::start_line(Format::kText, start).find(" COM2 replay:/tmp/bad-\uFFFD\uFFFD.txt "),
      std::string::npos);
}

// The text form has neither the time nor the port column of an event line.
TEST(JournalLine, DroppedBytesAreSaidInTheFilesFormat) {
  EXPECT_EQ(record::dropped_line(Format::kText, 120), "journal: 120 bytes dropped\n");
  const auto j = nlohmann::json::parse(record::dropped_line(Format::kJsonLines, 120));
  EXPECT_EQ(j["kind"], "dropped");
  EXPECT_EQ(j["bytes"], 120);
}

// The zone comes from TZ, where POSIX counts the offset westward: "CET-1" is one hour east of UTC,
// so 08:00 UTC becomes 09:00+01:00, and "UTC+3" gives 05:00-03:00. tzset must follow each change
// for the new zone to be used.
TEST(JournalLine, StartSaysVersionTimeAndWiring) {
  ::setenv("TZ", "CET-1", 1);
  ::tzset();
  record::Start start;
  start.version = "1.2.3";
  start.started = 1'800'000'000;  // 2027-01-15 08:00:00 UTC
  start.ports = {{1, "none"}, {2, "sim:garno"}};
  EXPECT_EQ(record::local_time(start.started), "2027-01-15T09:00:00+01:00");
  // The port wired as "none" is listed without a rate; the other shows 9600 baud, which the test
  // never set and so comes from the default.
  EXPECT_EQ(record::start_line(Format::kText, start),
            "# pruefplatz 1.2.3 journal, started 2027-01-15T09:00:00+01:00; COM1 none, COM2 "
            "sim:garno at 9600 baud; ms since the start, port, event, what it was\n");
  const auto j = nlohmann::json::parse(record::start_line(Format::kJsonLines, start));
  EXPECT_EQ(j["kind"], "start");
  EXPECT_EQ(j["version"], "1.2.3");
  EXPECT_EQ(j["started"], "2027-01-15T09:00:00+01:00");
  ASSERT_EQ(j["ports"].size(), 2u);
  EXPECT_EQ(j["ports"][1]["wiring"], "sim:garno");
  EXPECT_EQ(j["ports"][1]["rate"], 9600);
  ::setenv("TZ", "UTC+3", 1);  // west of Greenwich: a minus
  ::tzset();
  EXPECT_EQ(record::local_time(start.started), "2027-01-15T05:00:00-03:00");
  ::unsetenv("TZ");
  ::tzset();
}

// The journal hears from construction to destruction, with times from its
// own start.
TEST(Journal, WritesWhatItHearsWhileItLives) {
  std::vector<std::string> lines;
  // The journal's clock reads this variable by reference, so the test moves time by assigning to
  // it.
  std::int64_t now = 5000;
  {
    record::Journal journal(
        Format::kText, record::Start{}, [&](std::string_view l) { lines.emplace_back(l); },
        [&] { return now; });
    // The journal began at 5000, so this event is stamped 5250 - 5000 = 250.
    now = 5250;
    platform::events::report(Kind::kRecordSent, 2, "E");
    platform::events::waiting("Rest des Satzes", 2);  // the status row's, not the journal's
  }
  platform::events::report(Kind::kRecordSent, 2, "never heard");
  // The start line and one event: neither the waiting notice nor the report after the block was
  // written. The assertion stops the test before the indexing below could run past the end.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("# pruefplatz ", 0), 0u);
  EXPECT_EQ(lines[1], "     250  COM2  record-sent      \"E\"\n");
}

// Each line is whole and only itself, also after a longer one.
TEST(Journal, EachLineStandsAlone) {
  // Declared before the journal, whose callback appends to it, so that it is destroyed after it.
  std::vector<std::string> lines;
  record::Journal journal(
      Format::kText, record::Start{}, [&](std::string_view l) { lines.emplace_back(l); },
      [] { return std::int64_t{0}; });
  // The long line comes first, so that anything left over from it would show in the two short
  // ones.
  platform::events::report(Kind::kLsv2Received, 2, "01070000000300100100012", 0, "received");
  platform::events::report(Kind::kMessage, 0, "  ");
  platform::events::report(Kind::kRecordSent, 3, "E");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1],
            "       0  COM2  lsv2-received    \"01070000000300100100012\" -> 0 received: bon "
            "record, cut short\n");
  // A message of blanks leaves no trailing blanks: even the padding after the kind is gone.
  EXPECT_EQ(lines[2], "       0  -     message\n");
  EXPECT_EQ(lines[3], "       0  COM3  record-sent      \"E\"\n");
}

// What the journal adds as it listens: a message line on the port the
// station polls, a record's meaning in the family the station speaks, a
// line lost beside the exchanges that ended on it, and, once, the last line.
TEST(Journal, AddsWhatTheStationKnows) {
  // Static, since set_families is handed a pointer to it. Its protokoll of 4 is what
  // serial::protokoll is set to below, and that match lets the journal read "A007" as a KAV
  // record.
  static const station::Family kav{.name = "KAV",
                                   .reset = nullptr,
                                   .protokoll = 4,
                                   .block_node = station::kNoBlocks,
                                   .decode_block = nullptr,
                                   .char_event = console::kEvCharsFirst,
                                   .decode_chars = [] {},
                                   .charout = [](std::int16_t) {},
                                   .auto_mode = 0,
                                   .auto_request = nullptr,
                                   .record_check = true};
  static const station::Family* const list[] = {&kav};
  ASSERT_EQ(station::set_families(list), "");
  std::vector<std::string> lines;
  {
    record::Journal journal(
        Format::kText, record::Start{}, [&](std::string_view l) { lines.emplace_back(l); },
        [] { return std::int64_t{0}; });
    // The message below is reported with port 0; the journal puts it on COM3 because this is the
    // polled port.
    serial::comact = 3;
    serial::protokoll = 4;
    platform::events::report(Kind::kRecordReceived, 3, "A007", 0, "check right, answered R");
    platform::events::report(Kind::kMessage, 0, "KAV: Kellner freigeben");
    // From here until the line is back, a failed exchange on port 3 gets ", line lost" added to
    // its words. The one that already says "line lost" must not say it twice, and the one after
    // kBack is plain again.
    platform::events::report_line(3, "/dev/ttyUSB0", platform::events::LineState::kLost);
    platform::events::report(Kind::kLsv2Sent, 3, "0018", 3, "gave up after six bids");
    // The wait ended by the line's loss says so itself.
    platform::events::report(Kind::kLsv2Sent, 3, "0018", 8, "line lost");
    platform::events::report_line(3, "/dev/ttyUSB0", platform::events::LineState::kBack);
    platform::events::report(Kind::kLsv2Sent, 3, "0018", 0, "acknowledged");
    // Same kind, code and words as the first record, so the last line counts it as 2 x instead of
    // listing it anew.
    platform::events::report(Kind::kRecordReceived, 3, "A007", 0, "check right, answered R");
    journal.end("the station ended", "failed");
    // The first call closed the journal: neither this one nor the message after it may add a line.
    journal.end("again");
    platform::events::report(Kind::kMessage, 0, "after the end");
  }
  serial::comact = 0;
  serial::protokoll = 0;
  station::set_families({});
  // The lines after the start line. The last one counts exchanges only, not messages or line
  // events, and by the station's own words: the six bids appear there without the "line lost" that
  // the journal added.
  const std::vector<std::string> want = {
      "       0  COM3  record-received  \"A007\" -> check right, answered R: release waiter 7\n",
      "       0  COM3  message          KAV: Kellner freigeben\n",
      "       0  COM3  line             /dev/ttyUSB0 lost\n",
      "       0  COM3  lsv2-sent        \"0018\" -> 3 gave up after six bids, line lost: bon "
      "query\n",
      "       0  COM3  lsv2-sent        \"0018\" -> 8 line lost: bon query\n",
      "       0  COM3  line             /dev/ttyUSB0 back\n",
      "       0  COM3  lsv2-sent        \"0018\" -> 0 acknowledged: bon query\n",
      "       0  COM3  record-received  \"A007\" -> check right, answered R: release waiter 7\n",
      "       0  -     end              the station ended; 2 x record-received 0 check right, "
      "answered R, 1 x lsv2-sent 3 gave up after six bids, 1 x lsv2-sent 8 line lost, 1 x "
      "lsv2-sent 0 acknowledged; plan "
      "failed\n",
  };
  ASSERT_EQ(lines.size(), want.size() + 1);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i + 1], want[i]) << i;
}

// Into a file that a stalled reader holds up: the journal never waits, says
// how soon to try again, and notes what the file dropped in its own format.
TEST(Journal, IntoAFileThatStalls) {
  // The pipe is non-blocking at both ends, so neither a full nor an empty pipe can hang the test.
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  std::string error;
  // Opening the pipe through /proc gives the writer a descriptor of its own. The test's write end
  // can then be closed, and the file alone keeps the pipe open for writing.
  auto file = capture::FileWriter::open("/proc/self/fd/" + std::to_string(fds[1]), "journal", error,
                                        16 * 1024);
  ASSERT_TRUE(file) << error;
  ::close(fds[1]);
  // Reads until the pipe is empty; read then returns -1 instead of waiting, which ends the loop.
  const auto drain = [&] {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
    return got;
  };
  {
    record::Journal journal(Format::kJsonLines, record::Start{}, *file,
                            [] { return std::int64_t{0}; });
    // at_wait returns how many milliseconds to wait before the next try, or -1 when nothing is
    // left to write.
    EXPECT_EQ(journal.at_wait(), -1) << "the start line is out";
    const std::string text(100, 'x');
    // 2000 lines of more than 100 characters make over 200,000 bytes, against the 64 KiB a Linux
    // pipe holds by default. With no one reading, part of them has to be dropped.
    for (int i = 0; i < 2000; ++i) platform::events::report(Kind::kRecordSent, 2, text);
    EXPECT_EQ(journal.at_wait(), capture::FileWriter::kRetryMs) << "the reader takes nothing";
    EXPECT_GT(file->dropped(), 0u);

    std::string got = drain();
    std::int64_t next = journal.at_wait();
    // Each at_wait moves more into the emptied pipe, and each drain makes room for the next. The
    // limit of 100 rounds turns a journal that never finishes into a failure instead of an endless
    // loop.
    for (int i = 0; i < 100 && next >= 0; ++i, next = journal.at_wait()) {
      EXPECT_EQ(next, capture::FileWriter::kSoonMs) << "the reader catches up";
      got += drain();
    }
    EXPECT_EQ(next, -1);
    // The at_wait that returned -1 may have written the final bytes, so the pipe is read once
    // more.
    got += drain();
    ASSERT_FALSE(got.empty());
    // The search starts before the closing newline and so finds the end of the line before. If
    // there is none, npos + 1 wraps to 0 and the whole text is taken.
    const std::string last = got.substr(got.rfind('\n', got.size() - 2) + 1);
    const auto dropped = nlohmann::json::parse(last);
    EXPECT_EQ(dropped["kind"], "dropped") << last;
  }
  ::close(fds[0]);
}

}  // namespace
