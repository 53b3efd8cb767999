#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "mirax/mirax.h"
#include "platform/machine.h"
#include "serial/link.h"
#include "serial/uart.h"
#include "station/state.h"
#include "tests/support/menu_path.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;
using linetest::Script, linetest::Step;

// Lines of the MIRAX submenu, from its title line 0.
int mirax_line(const char* text) { return menupath::line({"MIRAX neues Protokoll", text}); }
const int kTisch = mirax_line("Tisch Nr."), kKellner = mirax_line("Kellner"),
          kArtikel = mirax_line("Artikel"), kQuery = mirax_line("BON-Anfragen"),
          kTiopen = mirax_line("lösche & öffne"), kCredit = mirax_line("Credit"),
          kTagclr = mirax_line("Tag löschen");

std::vector<int> downs(int n, std::initializer_list<int> more = {}) {
  std::vector<int> k(std::size_t(n), kDown);
  k.insert(k.end(), more.begin(), more.end());
  return k;
}

std::vector<int> cat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// From the top menu into the MIRAX submenu, then `more`.
std::vector<int> keys_in_submenu(const std::vector<int>& more) {
  return cat(menupath::keys_to({"MIRAX neues Protokoll"}), cat({kEnter}, more));
}

class MiraxRequests : public Station {};

struct RequestCase {
  const char* name;
  std::int16_t t600mode;   // credit mode before the keys
  std::vector<int> keys;   // inside the submenu, from its title line
  std::vector<Step> line;  // the records, byte for byte, and the peer's answers
  int shown_line;          // the line that must show `shown`
  const char* shown;
  int monitor;  // 0 records shown as the other side's (poll), 1 as ours, -1 nothing sent
};

// Every record is answered with "R" (which the decoder takes silently), as a
// device does; the clear-and-open waits for the answer to its first record.
const RequestCase kRequests[] = {
    {"PollByHand", 0, downs(kQuery, {kEnter}), {{"E", ""}}, kQuery, "BON-Anfragen        ", 0},
    {"TiopenStartValues",
     0,
     downs(kTiopen, {kEnter}),
     {{"@000000", "R"}, {"@000001", "R"}},
     kTiopen,
     "l\224sche & \224ffne Ti  0",
     1},
    {"TiopenWaiterAndTable",
     0,
     cat(downs(kKellner, {'1', '2'}), downs(kTiopen - kKellner, {'5', kEnter})),
     {{"@005000", "R"}, {"@005012", "R"}},
     kTiopen,
     "l\224sche & \224ffne Ti  5",
     1},
    {"TiopenFourDigitTableGrowsTheRecord",
     0,
     downs(kTiopen, {'1', '2', '3', '4', kEnter}),
     {{"@1234000", "R"}, {"@1234001", "R"}},
     kTisch,
     "Tisch Nr.:      1234",
     1},
    {"TiopenFiveDigitTableFromTheTableField",
     0,
     cat(downs(kTisch, {'6', '5', '5', '3', '5'}), downs(kTiopen - kTisch, {kEnter})),
     {{"@65535000", "R"}, {"@65535001", "R"}},
     kTisch,
     "Tisch Nr.:     65535",
     1},
    {"CreditCountUp",
     0,
     cat(downs(kKellner, {'1', '2'}), downs(kCredit - kKellner, {'5', kEnter})),
     {{"K005012", "R"}},
     kCredit,
     "Credit aufz\204hlen   5",
     1},
    {"CreditCancelAfterAnArrow",
     0,
     cat(downs(kKellner, {'1', '2'}), downs(kCredit - kKellner, {'5', kRight, kEnter})),
     {{"S005012", "R"}},
     kCredit,
     "Credit storno      5",
     1},
    {"CreditBackToCountUp",
     0,
     downs(kCredit, {'7', kLeft, kRight, kEnter}),
     {{"K007001", "R"}},
     kCredit,
     "Credit aufz\204hlen   7",
     1},
    // A mode of the KAV credit line with its low bit set reads as cancel here.
    {"CreditModeLeftByKav",
     3,
     downs(kCredit, {kEnter}),
     {{"S001001", "R"}},
     kCredit,
     "Credit storno      1",
     1},
    {"CreditArticleOfFourDigits",
     0,
     cat(downs(kArtikel, {'4', '3', '2', '1'}), downs(kCredit - kArtikel, {kEnter})),
     {{"K4321001", "R"}},
     kArtikel,
     "Artikel Nr.:    4321",
     1},
    {"ClearDay",
     0,
     downs(kTagclr, {kEnter}),
     {{"CYZ", "R"}},
     kTagclr,
     "Tag l\224schen         ",
     1},
    {"ArrowsOnTiopenAndClearDaySendNothing",
     0,
     cat(downs(kTiopen, {kLeft, kRight}), downs(kTagclr - kTiopen, {kLeft, kRight})),
     {},
     kTagclr,
     "Tag l\224schen         ",
     -1},
    {"DigitsWithoutEnterSendNothing",
     0,
     downs(kCredit, {'4', '2', kDown}),
     {},
     kCredit,
     "Credit aufz\204hlen  42",
     -1},
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class RecordsSent : public MiraxRequests, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RecordsSent, ByteForByte) {
  const RequestCase& c = GetParam();
  station::t600mode = c.t600mode;
  Script com2(hl, c.line);
  run({{keys_in_submenu({}), nullptr}, {c.keys, [&] {
                                          EXPECT_TRUE(com2.finished());
                                          EXPECT_EQ(linetest::show(com2.sent()),
                                                    linetest::show(com2.expected()));
                                          EXPECT_EQ(shown(c.shown_line), c.shown);
                                          // Every answer was taken by the decoder.
                                          EXPECT_EQ(serial::testuart(), 0);
                                          if (c.monitor < 0) {
                                            EXPECT_EQ(serial::protokoll, 0);
                                          } else {
                                            EXPECT_EQ(serial::protokoll, 2);
                                            EXPECT_EQ(serial::rx, c.monitor == 0 ? 1 : 0);
                                            EXPECT_EQ(serial::tx, c.monitor);
                                          }
                                          EXPECT_EQ(station::anfrmode, 0);
                                        }}});
}

INSTANTIATE_TEST_SUITE_P(Mirax, RecordsSent, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MiraxRequests, CreditArrowsToggleTheSharedMode) {
  run({{keys_in_submenu(downs(kCredit, {kRight})),
        [&] {
          EXPECT_EQ(station::t600mode, 1);
          EXPECT_EQ(shown(kCredit), "Credit storno      1");
          EXPECT_TRUE(highlighted(kCredit));
        }},
       {{kLeft}, [&] { EXPECT_EQ(station::t600mode, 0); }},
       {{},
        [&] {
          station::t600mode = 4;  // the KAV credit line's last mode
          hl.key(kRight);
        }},
       {{}, [&] {
          EXPECT_EQ(station::t600mode, 1);
          EXPECT_TRUE(hl.peer(2).sent().empty());
        }}});
}

TEST_F(MiraxRequests, QueryArrowsSwitchAnyAutomaticModeOffOrTheirOwnOn) {
  station::anfrmode = 1;  // the automatic GARNO 4 query
  station::reptime = 1;
  station::repwert = 0x178;
  run({{keys_in_submenu(downs(kQuery)), [&] { EXPECT_EQ(shown(kQuery), "BON-Anfragen   autom"); }},
       {{kRight},
        [&] {
          EXPECT_EQ(station::anfrmode, 0);
          EXPECT_EQ(station::reptime, 0);
          EXPECT_EQ(station::repwert, 0);
          EXPECT_EQ(shown(kQuery), "BON-Anfragen        ");
        }},
       {{kLeft}, [&] {
          EXPECT_EQ(station::anfrmode, 2);
          EXPECT_EQ(station::reptime, 1);
          EXPECT_EQ(station::repwert, 0x178);
          EXPECT_EQ(shown(kQuery), "BON-Anfragen   autom");
          EXPECT_TRUE(highlighted(kQuery));
          station::anfrmode = station::reptime = station::repwert = 0;
        }}});
}

// The clear-and-open waits for the device between its records: the wait
// idles the machine, and a key ends it, the second record goes out all the
// same and the key is left for the menu.
TEST_F(MiraxRequests, KeyEndsTheWaitBetweenTheTableRecords) {
  run({{keys_in_submenu(downs(kTiopen, {kEnter})),
        [&] {
          EXPECT_EQ(hl.peer(2).sent_text(), "@000000");
          EXPECT_EQ(active().a, kTiopen);
        }},
       {{kDown}, [&] {
          EXPECT_EQ(hl.peer(2).sent_text(), "@000000@000001");
          EXPECT_EQ(active().a, kCredit);  // the Down moved the highlight
          EXPECT_EQ(hl.keys_pending(), 0u);
        }}});
}

TEST_F(MiraxRequests, SignalEndsTheWaitBetweenTheTableRecords) {
  for (int k : keys_in_submenu(downs(kTiopen, {kEnter}))) hl.key(k);
  int idles_waiting = 0;
  hl.on_idle = [&] {
    if (hl.peer(2).sent_text() != "@000000") return false;  // not the wait: stalled
    ++idles_waiting;
    platform::request_shutdown();  // as the host's SIGTERM handler does
    return true;
  };
  EXPECT_THROW(app::menue(), platform::Shutdown);
  hl.on_idle = nullptr;
  EXPECT_EQ(idles_waiting, 1);
  EXPECT_EQ(hl.peer(2).sent_text(), "@000000");
}

}  // namespace
