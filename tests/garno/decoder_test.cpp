/*
 * Calls the running station with message texts and compares the lines in the message window, their
 * colours and the blocks sent back. Each DecodeCase holds one such exchange, and play() turns the
 * cases of a test into steps of a single run of the main loop. State is reset between cases but
 * not inside one: a text meets the field values, table memory and modes that the texts before it
 * left, which several cases rely on. Small helpers build the texts: two digits of node, two of
 * type, then fields without separators.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/windows.h"
#include "garno/state.h"
#include "garno/table_memory.h"
#include "serial/link.h"
#include "station/state.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;

constexpr int kBlack = 0, kRed = 4;

struct Shown {
  std::string text;
  int colour;  // of every character that is not blank; -1 mixed
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) { *os << s.colour << " \"" << s.text << "\""; }

struct DecodeCase {
  const char* what;
  std::vector<std::string> texts;  // received one after another
  std::vector<Shown> lines;        // in the message window
  std::vector<std::string> sent;   // blocks the station sent meanwhile
  // Runs after the reset and before the first text, so the modes and bookings it sets are still
  // there when the text arrives.
  std::function<void()> before = nullptr;
};

class Decoder : public Station {
 protected:
  // The message window's lines that are not blank, trailing blanks cut.
  std::vector<Shown> messages() const {
    const console::WINCOL& w = console::wind[console::kMessageWindow];
    std::vector<Shown> out;
    for (int y = w.t; y <= w.b; ++y) {
      std::string s = hl.text(w.l, y, w.r, y);
      // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
      // erased and then skipped.
      s.erase(s.find_last_not_of(' ') + 1);
      if (s.empty()) continue;
      // -2 means that no character has been seen yet. The first one sets the colour, an equal one
      // keeps it, and a different one makes it -1, which no later colour equals: 0, 0, 4, 0 ends
      // as -1.
      int colour = -2;
      for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ') continue;
        const int fg = hl.fg(w.l + int(i), y);
        colour = colour == -2 || colour == fg ? fg : -1;
      }
      out.push_back({s, colour});
    }
    return out;
  }

  void clear_messages() {
    // win_clear leaves the message window active. The window active before is put back, because
    // play() checks after each case that the menu window is the current one.
    const std::int16_t lw = console::awind;
    console::win_clear(console::kMessageWindow);
    console::win_change(lw);
  }

  // Each case from the start values, on one run of the main loop.
  void play(const std::vector<DecodeCase>& cases) {
    Lsv2Peer com2(hl.peer(2));
    serial::protokoll = 1;
    std::vector<Step> steps;
    // Index of the case's first block in com2.received(), which grows over the whole run: after a
    // first case that drew one answer, mark is 1 for the second.
    std::size_t mark = 0;
    for (const DecodeCase& c : cases) {
      for (std::size_t j = 0; j < c.texts.size(); ++j) {
        // The steps run in run(steps), after both loops have ended: j is copied because it is gone
        // by then, while c names an element of cases, which outlives the run.
        steps.push_back({{}, [&, j] {
                           // A later text must not reset anything, as it has to meet what the
                           // earlier ones left, such as a booked table or the fields a short
                           // record keeps.
                           if (j == 0) {
                             station::reset_state();
                             garno::reset_garno();
                             clear_messages();
                             mark = com2.received().size();
                             if (c.before) c.before();
                           }
                           com2.call(c.texts[j]);
                         }});
      }
      steps.push_back({{}, [&] {
                         SCOPED_TRACE(c.what);
                         EXPECT_EQ(messages(), c.lines);
                         const std::vector<std::string> sent(com2.received().begin() + long(mark),
                                                             com2.received().end());
                         EXPECT_EQ(sent, c.sent);
                         // The decoder frame gave the menu window back.
                         EXPECT_EQ(console::awind, console::kMenuWindow);
                       }});
    }
    run(steps);
  }
};

// Amounts are hundredths in eight characters: 350 gives 00000350 and is shown as 3,50. A minus
// sign counts in the width, so -50 gives -0000050.
std::string amount(long v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08ld", v);
  return b;
}

// Department report: rows d = 1..20 of d * 100, d, 99999999 in row 1 only,
// and 0; special rows k = 1..5 of k, 100 * k, 12345678 and 0.
std::string departments(const char* head) {
  std::string t = head;
  for (long d = 1; d <= 20; ++d)
    t += amount(d * 100) + amount(d) + amount(d == 1 ? 99999999 : 0) + amount(0);
  for (long k = 1; k <= 5; ++k) t += amount(k) + amount(100 * k) + amount(12345678) + amount(0);
  return t;
}

// Report of one waiter: departments d = 1..20 of d * 100, specials k = 1..5 of 11 * k.
std::string one_waiter(const char* head) {
  std::string t = head;
  for (long d = 1; d <= 20; ++d) t += amount(d * 100);
  for (long k = 1; k <= 5; ++k) t += amount(11 * k);
  return t;
}

std::vector<Shown> black(std::vector<std::string> lines) {
  std::vector<Shown> out;
  for (std::string& l : lines) out.push_back({l, kBlack});
  return out;
}

// The rows a report shows when it has nothing but its title. The title is left out because daily
// and monthly reports share them.
const std::vector<std::string> kZeroRows = {"Summe:       0,00      0,00      0,00      0,00",
                                            "Storno:      0,00      0,00      0,00      0,00",
                                            "Scheck:      0,00      0,00      0,00      0,00",
                                            "Kreditk:     0,00      0,00      0,00      0,00",
                                            "Zubuch:      0,00      0,00      0,00      0,00",
                                            "Abbuch:      0,00      0,00      0,00      0,00"};

std::vector<std::string> with_title(const char* title, std::vector<std::string> rows) {
  rows.insert(rows.begin(), title);
  return rows;
}

TEST_F(Decoder, VersionQueriesAreAnsweredAndVersionAnswersShown) {
  const std::string answer = "0005130001GARNO-CONTROL V 1.990101";
  // Texts of six or ten characters are queries and get this version back; an eleventh character
  // makes the text an answer to show. Behind the first ten come 20 characters of text, two of node
  // and two of count: 1234XYZ reads as node 12 and count 34, and XYZ is dropped. Numbers that are
  // missing count 0.
  play({
      {"query", {"0005130001"}, {}, {answer}},
      {"query without parameter", {"000513"}, {}, {answer}},
      {"answer", {answer}, black({"Version: GARNO-CONTROL V 1.99 Knoten: 1 Anz.: 1"}), {}},
      {"answer with more after the count",
       {"0005130001ABCDEFGHIJKLMNOPQRST1234XYZ"},
       black({"Version: ABCDEFGHIJKLMNOPQRST Knoten:12 Anz.:34"}),
       {}},
      // Short answers: the text as far as it goes, nothing of the message before.
      {"answer of 11 characters after a full one",
       {answer, "0005130001X"},
       black({"Version: GARNO-CONTROL V 1.99 Knoten: 1 Anz.: 1",
              "Version: X                    Knoten: 0 Anz.: 0"}),
       {}},
      {"answer without count",
       {"0005130001ABCDEFGHIJKLMNOPQRST7"},
       black({"Version: ABCDEFGHIJKLMNOPQRST Knoten: 7 Anz.: 0"}),
       {}},
  });
}

TEST_F(Decoder, DepartmentReportsShowColumnSumsAndTheSpecialRows) {
  // The first line adds up the 20 departments: 100 * (1 + ... + 20) = 21000, shown as 210,00, and
  // 1 + ... + 20 = 210, shown as 2,10. The five special rows are shown one by one and are not part
  // of these sums.
  const std::vector<std::string> full = {"Summe:     210,00      2,10 999999,99      0,00",
                                         "Storno:      0,01      1,00 123456,78      0,00",
                                         "Scheck:      0,02      2,00 123456,78      0,00",
                                         "Kreditk:     0,03      3,00 123456,78      0,00",
                                         "Zubuch:      0,04      4,00 123456,78      0,00",
                                         "Abbuch:      0,05      5,00 123456,78      0,00"};
  const std::string day = departments("0005420000"), month = departments("0005430000");
  // A head of 10 characters and 25 rows of four amounts with 8 digits each: 10 + 800.
  ASSERT_EQ(day.size(), 810u);
  // The cut at 86 leaves 76 characters behind the head: two rows of 32 and 12 more, which are the
  // third row's first amount and half of its second. So the first column adds 100 + 200 + 300 =
  // 600, shown as 6,00, while the half amount 0000 adds nothing to 1 + 2 = 3.
  play({
      {"day", {day}, black(with_title("Gesamt Sparten TAG:", full)), {}},
      {"month", {month}, black(with_title("Gesamt Sparten MONAT:", full)), {}},
      // Amounts that are not there count 0; nothing of the report before shows.
      {"title only",
       {day, "0005420000"},
       black([&] {
         auto l = with_title("Gesamt Sparten TAG:", full);
         auto z = with_title("Gesamt Sparten TAG:", kZeroRows);
         l.insert(l.end(), z.begin(), z.end());
         return l;
       }()),
       {}},
      {"cut inside the third row",
       {month.substr(0, 86)},
       black({"Gesamt Sparten MONAT:", "Summe:       6,00      0,03 999999,99      0,00",
              kZeroRows[1], kZeroRows[2], kZeroRows[3], kZeroRows[4], kZeroRows[5]}),
       {}},
  });
}

TEST_F(Decoder, WaiterReportsShowOneLinePerWaiter) {
  const std::string three = "0005440000" + std::string("001") + "00001234" + "00000100" + "002" +
                            "00000000" + "00000001" + "123" + "99999999" + "00000050";
  // Each record has three characters of waiter and two amounts of eight, so 10 + 3 * 19 = 67.
  ASSERT_EQ(three.size(), 67u);
  const std::vector<std::string> lines = {"Kellner:   1 Summ:    12,34 Bedg:     1,00",
                                          "Kellner:   2 Summ:     0,00 Bedg:     0,01",
                                          "Kellner: 123 Summ:999999,99 Bedg:     0,50"};
  play({
      {"three waiters", {three}, black(with_title("Alle Kellner Sparten TAG:", lines)), {}},
      {"no waiter", {"0005450000"}, black({"Alle Kellner Sparten MONAT:"}), {}},
      // The cut record keeps the "Bedg" amount of the one before.
      {"ending inside a record",
       {three + "0071234"},
       black([&] {
         // 0071234 is waiter 7 and an amount that ends after four of its eight digits; those four
         // are read as the number 1234 and shown as 12,34.
         auto l = with_title("Alle Kellner Sparten TAG:", lines);
         l.push_back("Kellner:   7 Summ:    12,34 Bedg:     0,50");
         return l;
       }()),
       {}},
  });
}

TEST_F(Decoder, ReportsOfOneWaiterShowItsSumAndSpecialAmounts) {
  const std::vector<std::string> amounts = {"Summe:     210,00", "Storno:      0,11",
                                            "Scheck:      0,22", "Kreditk:     0,33",
                                            "Zubuch:      0,44", "Abbuch:      0,55"};
  const std::string day = one_waiter("0005460007");
  ASSERT_EQ(day.size(), 210u);
  // In the negative case, -50 divided by 100 gives quotient 0 and remainder -50, which in 16
  // unsigned bits is 65536 - 50 = 65486; that is how 0,65486 comes about.
  play({
      {"day", {day}, black(with_title("Kellner Sparten TAG:   7", amounts)), {}},
      {"month",
       {one_waiter("0005470123")},
       black(with_title("Kellner Sparten MONAT: 123", amounts)),
       {}},
      {"title only",
       {"0005470012"},
       black({"Kellner Sparten MONAT:  12", "Summe:       0,00", "Storno:      0,00",
              "Scheck:      0,00", "Kreditk:     0,00", "Zubuch:      0,00", "Abbuch:      0,00"}),
       {}},
      // A negative amount, as a 16-bit machine shows its remainder.
      {"negative special amount",
       {"0005460007" + std::string(20 * 8, '0') + "-0000050" + std::string(4 * 8, '0')},
       black({"Kellner Sparten TAG:   7", "Summe:       0,00", "Storno:      0,65486",
              "Scheck:      0,00", "Kreditk:     0,00", "Zubuch:      0,00", "Abbuch:      0,00"}),
       {}},
      {"other sub-kinds show nothing", {"0005990000", "00050", "0005"}, {}, {}},
  });
}

// A bon record from node 01.
std::string bon(const char* flags, const char* kel, const char* spa, const char* tisch,
                const char* stk, const char* plu, const char* summ) {
  // The fields are joined as given, so callers must pad them to 8, 3, 3, 5, 5, 5 and 8 characters;
  // one that is too short would shift everything behind it. They are flags, waiter, department,
  // table, count, article and amount.
  return std::string("0107") + flags + kel + spa + tisch + stk + plu + summ;
}
std::string article(const char* flags, const char* summ = "00000350") {
  return bon(flags, "003", "004", "00012", "00002", "00017", summ);
}

// The flags are hex digits. The low three bits choose the kind, with 6 and 7 shown as Unbekannt,
// and the next two hold the price less one: 1a is binary 11010, so kind 2 and price 4. Bit 80 adds
// NACHFOLGE, 800 HAUS-BON, 100 STORNOBON and 200 EXTRA - STORNO. These words stand on a line of
// their own above the record, and either storno bit turns both lines red.
TEST_F(Decoder, BonRecordsShowTheirKindFlagWordsAndPrice) {
  const std::string record = " Kell  3 Pr.1 Ti   12";
  // Article numbers are cut to 16 bits, so 99999 shows as 99999 - 65536 = 34463. An amount of -100
  // divided by 100 is -1, which is 4294967295 when shown as unsigned. The short record
  // 0107000000050071 brings flags 5, waiter 7 and one digit of the department; table 12, count 2,
  // article 17 and 3,50 remain from the bon before.
  play({
      {"empty record", {article("00000000")}, black({record + " LEER - Record"}), {}},
      {"side dish", {article("00000001")}, black({record + "  2*Beilage  17"}), {}},
      {"department", {article("00000002")}, black({record + "    Sparte    4 Su:     3,50"}), {}},
      {"article", {article("00000003")}, black({record + "  2*PLU      17 Su:     3,50"}), {}},
      {"extended article",
       {article("00000004")},
       black({record + "  2*ExtPLU   17 Su:     3,50"}),
       {}},
      {"drink", {article("00000005")}, black({record + "  2*Getr.    17 Su:     3,50"}), {}},
      {"kind 6", {article("00000006")}, black({record + "    2*Unbekannt   17 Su:     3,50"}), {}},
      {"kind 7, price 4, every bit set",
       {article("FFFFFFFF")},
       {{" NACHFOLGE HAUS-BON STORNOBON EXTRA - STORNO", kRed},
        {" Kell  3 Pr.4 Ti   12    2*Unbekannt   17 Su:     3,50", kRed}},
       {}},
      {"price 2", {article("00000008")}, black({" Kell  3 Pr.2 Ti   12 LEER - Record"}), {}},
      {"price 3", {article("00000010")}, black({" Kell  3 Pr.3 Ti   12 LEER - Record"}), {}},
      {"price 4, lower case hex digits",
       {article("0000001a")},
       black({" Kell  3 Pr.4 Ti   12    Sparte    4 Su:     3,50"}),
       {}},
      {"follow-up",
       {article("00000083")},
       black({" NACHFOLGE", record + "  2*PLU      17 Su:     3,50"}),
       {}},
      {"house bon",
       {article("00000803")},
       black({" HAUS-BON", record + "  2*PLU      17 Su:     3,50"}),
       {}},
      {"storno bon in red",
       {article("00000103")},
       {{" STORNOBON", kRed}, {record + "  2*PLU      17 Su:     3,50", kRed}},
       {}},
      {"extra storno in red",
       {article("00000203")},
       {{" EXTRA - STORNO", kRed}, {record + "  2*PLU      17 Su:     3,50", kRed}},
       {}},
      {"both storno words in their order, then a bon in black again",
       {article("00000303"), article("00000003")},
       {{" STORNOBON EXTRA - STORNO", kRed},
        {record + "  2*PLU      17 Su:     3,50", kRed},
        {record + "  2*PLU      17 Su:     3,50", kBlack}},
       {}},
      {"signed fields and the largest numbers",
       {bon("00000003", "-12", "999", "65535", "65535", "99999", "99999999")},
       black({" Kell-12 Pr.1 Ti6553565535*PLU   34463 Su:999999,99"}),
       {}},
      // A negative amount, as a 32-bit machine shows its quotient.
      {"negative amount",
       {article("00000003", "-0000100")},
       black({record + "  2*PLU      17 Su:4294967295,00"}),
       {}},
      // Missing fields keep the values of the record before.
      {"short record",
       {article("00000003"), "0107000000050071"},
       black({record + "  2*PLU      17 Su:     3,50",
              " Kell  7 Pr.1 Ti   12  2*Getr.    17 Su:     3,50"}),
       {}},
  });
}

// A table request of a terminal: mode, waiter, table.
std::string ask(const char* mode, const char* kel, const char* tisch) {
  // Two digits of mode, three of waiter, five of table. The answer has status, waiter, table and
  // an eight-digit sum behind its type: 0021, 00, 003, 00012, 00000350.
  return std::string("0013") + mode + kel + tisch;
}

TEST_F(Decoder, BonRecordsBookOntoTheTableMemory) {
  // Status 00 brings the sum of a booked table, while 14 with sum 0 shows that nothing was booked.
  // In the second case the storno flags change no sign; the amount counts as it is read: 350 + 350
  // + 350 - 200 = 850.
  play({
      {"an article books, the request then gets its sum",
       {article("00000003"), ask("00", "003", "00012")},
       black({" Kell  3 Pr.1 Ti   12  2*PLU      17 Su:     3,50"}),
       {"0021000030001200000350"}},
      {"departments, articles and drinks book, stornos as read",
       {article("00000002"), article("00000004"), article("00000305"),
        article("00000103", "-0000200"), ask("00", "003", "00012")},
       {{" Kell  3 Pr.1 Ti   12    Sparte    4 Su:     3,50", kBlack},
        {" Kell  3 Pr.1 Ti   12  2*ExtPLU   17 Su:     3,50", kBlack},
        {" STORNOBON EXTRA - STORNO", kRed},
        {" Kell  3 Pr.1 Ti   12  2*Getr.    17 Su:     3,50", kRed},
        {" STORNOBON", kRed},
        {" Kell  3 Pr.1 Ti   12  2*PLU      17 Su:4294967294,00", kRed}},
       {"0021000030001200000850"}},
      {"empty, side dish and unknown kinds book nothing",
       {article("00000000"), article("00000001"), article("00000006"), article("00000007"),
        ask("00", "003", "00012")},
       {{" Kell  3 Pr.1 Ti   12 LEER - Record", kBlack},
        {" Kell  3 Pr.1 Ti   12  2*Beilage  17", kBlack},
        {" Kell  3 Pr.1 Ti   12    2*Unbekannt   17 Su:     3,50", kBlack},
        {" Kell  3 Pr.1 Ti   12    2*Unbekannt   17 Su:     3,50", kBlack}},
       {"0021140030001200000000"}},
  });
}

TEST_F(Decoder, NoBonsIsShownOnceUntilTheNextBon) {
  play({
      {"twice", {"0019", "0019"}, black({" Keine Bonierungen !"}), {}},
      {"a bon in between",
       {"0019", article("00000003"), "0019", "00190000"},
       black({" Keine Bonierungen !", " Kell  3 Pr.1 Ti   12  2*PLU      17 Su:     3,50",
              " Keine Bonierungen !"}),
       {}},
  });
}

TEST_F(Decoder, TheAutomaticModeAsksAgainAfterEveryBonRecord) {
  auto automatic = [] {
    station::anfrmode = 1;
    station::reptime = 1;
    station::repwert = 0x178;
  };
  play({
      {"bons, then no bons",
       {article("00000003"), article("00000001"), "0019", "0019"},
       black({" Kell  3 Pr.1 Ti   12  2*PLU      17 Su:     3,50",
              " Kell  3 Pr.1 Ti   12  2*Beilage  17", " Keine Bonierungen !"}),
       {"0018", "0018"},
       automatic},
  });
}

// Besides answers from the table memory, timode 3 and 9 force a status. With 3 it is 05 and names
// the asking waiter plus one: 007 gives 008, while 999 stays 999, as 1000 would take a fourth
// digit and shift table and sum.
TEST_F(Decoder, TableRequestsAreAnsweredFromTheMemoryOrForced) {
  // For a table not opened yet, mode 00 ends in status 14 and mode 01 in 07, newly opened; once
  // open and still empty it gets 04. Another waiter's request gets 05 with the holder's number
  // 003, not its own 004. Tables 9, 51 and 61 are refused in three ways: 08 too small, 13 locked,
  // 09 too large. The short 001300 changes the mode and asks for table 12 again.
  play({
      {"test, open, open again",
       {ask("00", "003", "00012"), ask("01", "003", "00012"), ask("02", "003", "00012")},
       {},
       {"0021140030001200000000", "0021070030001200000000", "0021040030001200000000"}},
      {"another waiter gets the holder",
       {ask("01", "003", "00012"), ask("01", "004", "00012")},
       {},
       {"0021070030001200000000", "0021050030001200000000"}},
      {"out of range",
       {ask("01", "003", "00009"), ask("01", "003", "00051"), ask("01", "003", "00061")},
       {},
       {"0021080030000900000000", "0021130030005100000000", "0021090030006100000000"}},
      // Missing fields keep the values of the request before.
      {"short request",
       {ask("01", "003", "00012"), "001300", "0013"},
       {},
       {"0021070030001200000000", "0021040030001200000000", "0021040030001200000000"}},
      {"forced besetzt",
       {ask("01", "007", "00012"), ask("00", "007", "00030")},
       {},
       {"0021050080001200000000", "0021050080003000000000"},
       [] { garno::timode = 3; }},
      // A field that cannot hold its value holds the most it can, so the
      // answer keeps its layout.
      {"forced besetzt of the highest waiter",
       {ask("01", "999", "00012")},
       {},
       {"0021059990001200000000"},
       [] { garno::timode = 3; }},
      {"held by a waiter booked as negative",
       {ask("01", "003", "00012")},
       {},
       {"0021059990001200000000"},
       [] { garno::tisch_add(12, -5, 100); }},
      {"sums past the field and below 0",
       {ask("01", "003", "00012"), ask("01", "003", "00013")},
       {},
       {"0021000030001299999999", "0021000030001300000000"},
       [] {
         // The two bookings make 100000000, one digit too many for the sum field, so the answer
         // carries 99999999.
         garno::tisch_add(12, 3, 99999999);
         garno::tisch_add(12, 3, 1);
         garno::tisch_add(13, 3, -200);
       }},
      {"forced with a sum from the memory",
       {ask("01", "007", "00012"), ask("01", "007", "00005")},
       {},
       {"0021140070001200000250", "0021140070000500000000"},
       [] {
         // This mode forces status 14, yet the sum still comes from the memory: 250 for table 12,
         // though waiter 3 booked it and waiter 7 asks. Table 5 gets sum 0 and not the status for
         // a number too small.
         garno::timode = 9;
         garno::tisch_add(12, 3, 250);
       }},
  });
}

TEST_F(Decoder, TableAnswersShowTheirStatusText) {
  // Status, waiter 7, table 12, sum 1234.56.
  auto answer = [](const char* status) {
    return std::string("0021") + status + "00700012" + "00123456";
  };
  const char* head = " Tischant: %s Kel:  7 Tisch    12 ";
  const struct {
    // Status 00 shows the sum field as an amount, 05 the waiter field, and 12 the sum field
    // without its last two digits: 123456 / 100 = 1234.
    const char* status;
    const char* text;
  } statuses[] = {{"00", "Tisch Su:    1234.56"}, {"01", ""},
                  {"02", "Tisch extern gesp."},   {"03", "Tischeingabe ?"},
                  {"04", "Tisch leer !"},         {"05", "besetzt Kel  7"},
                  {"06", "Tisch Speicher voll"},  {"07", "Tisch neu angelegt"},
                  {"08", "Tisch zu klein !"},     {"09", "Tisch zu gross !"},
                  {"10", "Fehler TEST-GAST"},     {"11", "Gast TIMEOUT Error"},
                  {"12", "Tischnummer:    1234"}, {"13", "Tisch gesperrt"},
                  {"14", "Tisch nicht erlaubt"},  {"15", "Tisch blockiert"},
                  {"16", "Status 16 unbekannt"},  {"99", "Status 99 unbekannt"},
                  {"-1", "Status -1 unbekannt"}};
  std::vector<DecodeCase> cases;
  for (const auto& s : statuses) {
    char line[80];
    std::snprintf(line, sizeof line, head, s.status);
    std::string l = line;
    l += s.text;
    // messages() cuts trailing blanks, so the expected line has to lose them too: status 01 has no
    // text and would otherwise end in the last blank of head.
    l.erase(l.find_last_not_of(' ') + 1);
    cases.push_back({s.status, {answer(s.status)}, black({l}), {}});
  }
  // Table 65535 is shown as a signed 16-bit number and so becomes -1.
  cases.push_back({"largest numbers",
                   {"0021009996553599999999"},
                   black({" Tischant: 00 Kel:999 Tisch    -1 Tisch Su:  999999.99"}),
                   {}});
  // 99999999 / 100 = 999999, and 999999 - 15 * 65536 = 16959.
  cases.push_back({"table number of a large sum, as its low 16 bits",
                   {"0021127000001299999999"},
                   black({" Tischant: 12 Kel:700 Tisch    12 Tischnummer:   16959"}),
                   {}});
  cases.push_back({"fields that are not numbers",
                   {"0221ab"},
                   black({" Tischant: 00 Kel:  0 Tisch     0 Tisch Su:       0.00"}),
                   {}});
  // Missing fields keep the values of the answer before.
  cases.push_back({"short answer",
                   {answer("00"), "002104", "0021"},
                   black({" Tischant: 00 Kel:  7 Tisch    12 Tisch Su:    1234.56",
                          " Tischant: 04 Kel:  7 Tisch    12 Tisch leer !",
                          " Tischant: 04 Kel:  7 Tisch    12 Tisch leer !"}),
                   {}});
  play(cases);
}

TEST_F(Decoder, UnknownTypesAreShownInRed) {
  // The type is the third and fourth digit, so 01000 is node 01 with type 00. The red must not
  // last: a known message right after an unknown one is black again.
  play({
      {"deletions are not answered", {"0006420000"}, {{" Unbekannte Message   6", kRed}}, {}},
      {"types without a decoder",
       {"0099", "01000"},
       {{" Unbekannte Message  99", kRed}, {" Unbekannte Message   0", kRed}},
       {}},
      {"the next message in black again",
       {"0008", "0019"},
       {{" Unbekannte Message   8", kRed}, {" Keine Bonierungen !", kBlack}},
       {}},
  });
}

}  // namespace
