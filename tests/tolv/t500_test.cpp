/*
 * Plays TOLV 500 terminal messages to the running main loop and checks the message window, the
 * answer blocks and the entry of table 12. Each text goes out through an Lsv2Peer as an LSV2
 * block; the station may show it, update garno's table memory and send a block back, which the
 * peer collects. One list holds whole conversations, a second forces the answer status through
 * garno::timode. Both rely on T500's set-up, which selects LSV2 so that the first ENQ is already
 * answered.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "garno/state.h"
#include "garno/table_memory.h"
#include "serial/link.h"
#include "station/state.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;

// A conversation with TOLV 500 terminals: the texts they send, one after
// the other, and what the station shows and answers; then the entry of
// table 12 in the table memory.
struct Conversation {
  const char* what;
  void (*before)();  // may be null
  std::vector<std::string> texts;
  std::vector<std::string> lines;    // message window, trailing blanks left out
  std::vector<std::string> answers;  // blocks the station sent
  garno::TIDEF table12;
};

void PrintTo(const Conversation& c, std::ostream* os) { *os << c.what; }

// After 5540 come the identification 123C and the code C9; 07 is the waiter and 0C00 the table,
// low byte first.
const char* const kRequest7 = "5540123CC900070C00";          // waiter 7, table 12
// B5 marks a booking: waiter 07, PLU 0201 = 258, quantity 0300 = 3, table 0C00 = 12, each pair low
// byte first.
const char* const kBooking7 = "5540123CB50007020103000C00";  // waiter 7, 3 * PLU 258, table 12
const char* const kRequestLine7 = " TOLV 500 Anfrage: Kellner:  7 Tisch   12";
const char* const kBookingLine7 = " TOLV 500: Kell:  7 Ti   12     3*PLU  258";
// An answer starts with the identification, bit 7 set in its first byte (12 becomes 92), then 5540
// and the code, here 05.
const char* const kAck = "923C554005";

// A request's answer ends in waiter, status and a four-byte sum: 07 00 2C010000 is waiter 7,
// status 0, sum 300. Status 5 comes for a free, empty table, 8 when its holder asks again before
// booking, 0 once it has a sum, 1 for another waiter's table, 2 and 3 for tables 9 and 61 outside
// the range, 7 for the locked table 51. Each piece books 100, so 3 add 300; FFFF is shown as 65535
// but booked as -1, which leaves 200. Holder 300 is 012C hex and goes out as 2C.
const Conversation kConversations[] = {
    {"request of waiter 7 for table 12 opens it",
     nullptr,
     {kRequest7},
     {kRequestLine7},
     {"923C5540CA06070500000000"},
     {7, 0}},
    {"booking of 3 * PLU 258 opens table 12 with 300",
     nullptr,
     {kBooking7},
     {kBookingLine7},
     {kAck},
     {7, 300}},
    {"booking for table 5, outside the memory, is acknowledged",
     nullptr,
     {"5540123CB50007020103000500"},
     {" TOLV 500: Kell:  7 Ti    5     3*PLU  258"},
     {kAck},
     {0, 0}},
    {"booking for a table another waiter holds is acknowledged and not booked",
     nullptr,
     {kBooking7, "5540123CB50004020103000C00"},
     {kBookingLine7, " TOLV 500: Kell:  4 Ti   12     3*PLU  258"},
     {kAck, kAck},
     {7, 300}},
    {"quantity FF FF takes 100 off",
     nullptr,
     {kBooking7, "5540123CB500070201FFFF0C00"},
     {kBookingLine7, " TOLV 500: Kell:  7 Ti   12 65535*PLU  258"},
     {kAck, kAck},
     {7, 200}},
    {"lower-case digits",
     nullptr,
     {"5540123cc900070c00"},
     {kRequestLine7},
     {"923C5540CA06070500000000"},
     {7, 0}},
    {"identification byte with bit 7 set is sent unchanged",
     nullptr,
     {"5540923CC900070C00", "5540FF00C900080D00"},
     {kRequestLine7, " TOLV 500 Anfrage: Kellner:  8 Tisch   13"},
     {"923C5540CA06070500000000", "FF005540CA06080500000000"},
     {7, 0}},
    // The stale characters of the booking behind the end of the short text
    // would give table 258.
    {"short request: the fields not sent keep the booking's values",
     nullptr,
     {kBooking7, "5540123CC9"},
     {kBookingLine7, kRequestLine7},
     {kAck, "923C5540CA0607002C010000"},
     {7, 300}},
    {"unknown code, text without code, head alone: nothing shown or sent",
     nullptr,
     {"5540123CA000070C00", "5540123C", "55"},
     {},
     {},
     {0, 0}},
    {"statuses 5, 8, 0 and 1 of a waiter's requests and a booking",
     nullptr,
     {"5540123CC900030C00", "5540123CC900030C00", "5540123CB50003020103000C00",
      "5540123CC900030C00", "5540123CC900040C00"},
     {" TOLV 500 Anfrage: Kellner:  3 Tisch   12", " TOLV 500 Anfrage: Kellner:  3 Tisch   12",
      " TOLV 500: Kell:  3 Ti   12     3*PLU  258", " TOLV 500 Anfrage: Kellner:  3 Tisch   12",
      " TOLV 500 Anfrage: Kellner:  4 Tisch   12"},
     // Status 1 names the holder and carries the sum of the last answer.
     {"923C5540CA06030500000000", "923C5540CA06030800000000", kAck, "923C5540CA0603002C010000",
      "923C5540CA0603012C010000"},
     {3, 300}},
    {"out of range and locked tables",
     nullptr,
     {"5540123CC900070900", "5540123CC900073D00", "5540123CC900073300"},
     {" TOLV 500 Anfrage: Kellner:  7 Tisch    9", " TOLV 500 Anfrage: Kellner:  7 Tisch   61",
      " TOLV 500 Anfrage: Kellner:  7 Tisch   51"},
     {"923C5540CA06070200000000", "923C5540CA06070300000000", "923C5540CA06070700000000"},
     {0, 0}},
    {"sum bytes low byte first",
     [] { garno::tisch_add(12, 7, 0x12345678); },
     {kRequest7},
     {kRequestLine7},
     {"923C5540CA06070078563412"},
     {7, 0x12345678}},
    {"holder above 255 sent as its low byte",
     [] { garno::tisch_add(12, 300, 500); },
     {kRequest7},
     {kRequestLine7},
     {"923C5540CA062C0100000000"},
     {300, 500}},
};

class T500 : public Station {
 protected:
  void SetUp() override {
    Station::SetUp();
    serial::protokoll = 1;  // blocks are taken from the first bid on
  }

  // The message window's lines that are not blank, trailing blanks cut.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (int y = 20; y <= 48; ++y) {
      std::string r = hl.text(2, y, 56, y);
      // On a blank row the search gives npos, and npos + 1 is 0, so the whole row is erased and
      // then left out.
      r.erase(r.find_last_not_of(' ') + 1);
      if (!r.empty()) out.push_back(r);
    }
    return out;
  }

  // run() calls each look when the station idles, so a text goes out only once the station has
  // finished with the one before, and the last look checks the result. The steps refer to com2,
  // which must therefore live until run() returns.
  void talk(const Conversation& c) {
    if (c.before) c.before();
    Lsv2Peer com2(hl.peer(2));
    std::vector<Step> steps;
    for (const std::string& t : c.texts) steps.push_back({{}, [&com2, t] { com2.call(t); }});
    steps.push_back({{}, [&] {
                       EXPECT_EQ(messages(), c.lines);
                       EXPECT_EQ(com2.received(), c.answers);
                       EXPECT_EQ(garno::tis[12 - 10].kel, c.table12.kel);
                       EXPECT_EQ(garno::tis[12 - 10].summ, c.table12.summ);
                       EXPECT_EQ(console::awind, 3);  // the decoder frame gave the menu back
                     }});
    run(steps);
  }
};

class T500Test : public T500, public ::testing::WithParamInterface<Conversation> {};

TEST_P(T500Test, ShownBookedAndAnswered) { talk(GetParam()); }

// GoogleTest refuses blanks and punctuation in these names, so the case index is used and not the
// text in what.
INSTANTIATE_TEST_SUITE_P(Conversations, T500Test, ::testing::ValuesIn(kConversations),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Values 1 to 9 of timode each pick a status byte: 2 gives 08, 4 gives 06. With 3 the status is 01
// and the waiter byte is one above the asker, so 7 gives 08 and 255 wraps to 00.
struct Forced {
  std::int16_t timode, waiter;
  const char* answer;
};

// Table 12 is free and holds 300 (booked by waiter 0).
const Forced kForced[] = {
    {1, 7, "923C5540CA0607002C010000"}, {2, 7, "923C5540CA0607082C010000"},
    {3, 7, "923C5540CA0608012C010000"}, {4, 7, "923C5540CA0607062C010000"},
    {5, 7, "923C5540CA0607052C010000"}, {6, 7, "923C5540CA0607022C010000"},
    {7, 7, "923C5540CA0607032C010000"}, {8, 7, "923C5540CA0607072C010000"},
    {9, 7, "923C5540CA0607042C010000"}, {3, 255, "923C5540CA0600012C010000"},
};

TEST_F(T500, ForcedStatusesInTheTolv500NumberingClaimNoTable) {
  for (const Forced& f : kForced) {
    SCOPED_TRACE(testing::Message() << "timode " << f.timode << " waiter " << f.waiter);
    garno::clear_tables();
    // Waiter 0 adds the sum but leaves kel at 0, so a claim made by the request would show.
    garno::tisch_add(12, 0, 300);
    garno::timode = f.timode;
    char text[32];
    std::snprintf(text, sizeof text, "5540123CC900%02X0C00", unsigned(f.waiter));
    Lsv2Peer com2(hl.peer(2));
    // The pass before left the main loop through Esc, so the menu is set up again before run()
    // enters it once more.
    app::menue_init();
    run({{{}, [&] { com2.call(text); }}, {{}, [&] {
                                            // A failed ASSERT leaves only this lambda, which is
                                            // enough to keep the next line from indexing an empty
                                            // list.
                                            ASSERT_EQ(com2.received().size(), 1u);
                                            EXPECT_EQ(com2.received()[0], f.answer);
                                            EXPECT_EQ(garno::tis[12 - 10].kel, 0);
                                            EXPECT_EQ(garno::tis[12 - 10].summ, 300);
                                          }}});
  }
}

}  // namespace
