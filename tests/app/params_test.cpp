/*
 * Checks the menu lines that edit a value: port, baud rate, waiter and the other number fields.
 * Digits write to the variable at once, while the serial port is programmed only by Enter on the
 * baud line or by a change of port. Arrows, Enter and a received message end the number being
 * typed, and the next digit starts a new one. Since the values outlast menue_init(), a test that
 * loops over cases must set back what its cases depend on.
 */
#include "app/params.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ports.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "station/state.h"
#include "tests/support/menu_path.h"
#include "tests/support/station.h"

namespace {

using namespace stationtest;

class ParamsTest : public Station {};

// The keys are pressed on the port line with port 2 open; the port is the one expected afterwards.
struct PortCase {
  std::vector<int> keys;
  int port;
};

TEST_F(ParamsTest, PortLineStepsThroughTheFourPortsAndReopens) {
  const PortCase cases[] = {
      {{kLeft}, 1},
      {{kLeft, kLeft}, 4},  // below 1: port 4
      {{kRight}, 3},
      {{kRight, kRight, kRight}, 1},  // above 4: port 1
      {{'3', kEnter, '+'}, 2},        // digits and Enter change nothing
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.port);
    // menue_init() keeps the port, so it is set back to 2 first. Otherwise the second case would
    // start from port 1 and its two Lefts would end at 3 instead of 4.
    serial::chsio(serial::baud, 2);
    app::menue_init();
    run({{c.keys, [&] {
            EXPECT_EQ(serial::comact, c.port);
            EXPECT_EQ(shown(0), "PC-COM:            " + std::to_string(c.port));
            EXPECT_TRUE(highlighted(0));
            EXPECT_EQ(ui::awin, 1);
            // The chosen port is open, every other one closed.
            for (int p = 1; p <= 4; ++p) EXPECT_EQ(hl.peer(p).dtr, p == c.port) << "COM" << p;
            EXPECT_EQ(hl.peer(c.port).format.rate(), 9600u);
            EXPECT_EQ(hl.peer(c.port).format.stop_bits, 2);
          }}});
  }
}

TEST_F(ParamsTest, TheNewPortCarriesTheTraffic) {
  Lsv2Peer com1(hl.peer(1));
  // Left switches from port 2 to port 1 before the cursor moves on, so the query has to leave
  // through the new port.
  std::vector<int> keys{kLeft};
  for (int k : menupath::downs_from({"PC-COM"}, {"VERSION-Anfragen"})) keys.push_back(k);
  keys.push_back(kEnter);
  run({{keys, [&] {
          ASSERT_EQ(com1.received().size(), 1u);
          EXPECT_EQ(com1.received()[0], "0005130001");
          EXPECT_TRUE(hl.peer(2).sent().empty());
        }}});
}

TEST_F(ParamsTest, BaudRateTakesEffectOnEnter) {
  run({{menupath::keys_to({"Baud Rate"}, {'4', '8', '0', '0'}),
        [&] {
          EXPECT_EQ(serial::baud, 4800);
          EXPECT_EQ(shown(1), "Baud Rate:      4800");
          EXPECT_EQ(hl.peer(2).format.rate(), 9600u);  // still the old rate
        }},
       {{kEnter},
        [&] {
          EXPECT_EQ(hl.peer(2).format.rate(), 4800u);
          EXPECT_EQ(serial::comact, 2);
        }},
       {{'5', '7', '6', '0', '0', kEnter}, [&] {
          // Enter ended the first number, so the 5 begins a new one instead of extending 4800.
          EXPECT_EQ(shown(1), "Baud Rate:     57600");  // above 32767, unsigned
          EXPECT_EQ(hl.peer(2).format.rate(), 57600u);
        }}});
}

TEST_F(ParamsTest, EnterOnTheBaudLineWithoutDigitsReopensAtTheSameRate) {
  run({{menupath::keys_to({"Baud Rate"}),
        [&] {
          // Upset the open port's format behind the station's back.
          platform::outportb(0x2F8 + 3, 0x03);  // 8 data bits, 1 stop bit
          EXPECT_EQ(hl.peer(2).format.stop_bits, 1);
        }},
       {{kEnter}, [&] {
          EXPECT_EQ(hl.peer(2).format.stop_bits, 2);  // programmed again
          EXPECT_EQ(hl.peer(2).format.rate(), 9600u);
          EXPECT_EQ(serial::baud, 9600);
          EXPECT_EQ(serial::comact, 2);
        }}});
}

TEST_F(ParamsTest, ChangingThePortUsesTheBaudRateTypedSoFar) {
  // No Enter follows the digits: Up leaves the baud line with 1200 already stored, and Right steps
  // from port 2 to 3 and opens it at that rate.
  run({{menupath::keys_to({"Baud Rate"}, {'1', '2', '0', '0', kUp, kRight}), [&] {
          EXPECT_EQ(serial::comact, 3);
          EXPECT_EQ(hl.peer(3).format.rate(), 1200u);
        }}});
}

// The waiter line of the GARNO 4 table bons submenu, counted from its title.
const menupath::Path kWaiter{"GARNO 4 TISCH-BONS", "Kellner"};
const int kWaiterLine = menupath::line(kWaiter);

std::vector<int> to_waiter() { return menupath::keys_to(kWaiter); }

TEST_F(ParamsTest, WaiterDigitsHoldWithoutEnterAndArrowsEndTheInput) {
  auto keys = to_waiter();
  keys.insert(keys.end(), {'1', '2', kDown});
  run({{keys,
        [&] {
          EXPECT_EQ(station::kelact, 12);
          EXPECT_EQ(active().a, kWaiterLine + 1);
          EXPECT_EQ(shown(kWaiterLine), "Kellner:          12");
        }},
       {{kUp, '7', kLeft, kRight}, [&] {
          // 7 and not 127: moving down and up again ended the first number. Left and Right leave
          // the value alone and do not close the submenu.
          EXPECT_EQ(station::kelact, 7);
          EXPECT_EQ(active().a, kWaiterLine);
          EXPECT_EQ(ui::awin, 2);
        }}});
}

TEST_F(ParamsTest, MessageEndsTheInputAndTheNextDigitStartsANewNumber) {
  Lsv2Peer com2(hl.peer(2));
  serial::protokoll = 1;
  auto keys = to_waiter();
  keys.insert(keys.end(), {'3', '4'});
  run({{keys,
        [&] {
          EXPECT_EQ(station::kelact, 34);
          // The block arrives during the following step, which has no keys. It must leave the 34
          // in place and yet end the input.
          com2.call("0519");
        }},
       {{},
        [&] {
          EXPECT_EQ(station::node, 5);
          EXPECT_EQ(station::ident, 19);
          EXPECT_EQ(station::kelact, 34);
          EXPECT_TRUE(highlighted(kWaiterLine));
        }},
       {{'5'}, [&] {
          // Without the message in between, the digit would have extended the number to 345.
          EXPECT_EQ(station::kelact, 5);
          EXPECT_EQ(shown(kWaiterLine), "Kellner:           5");
        }}});
}

struct Submenu {
  const char* header;  // line of the top menu
  int waiter;          // waiter line in the submenu
};

TEST_F(ParamsTest, WaiterSetInOneSubmenuShowsInAllFour) {
  const char* const headers[] = {"GARNO 4 TISCH-BONS", "TOLV 600 Test", "MIRAX neues Protokoll",
                                 "KAV + Prüfsumme"};
  std::vector<Submenu> menus;
  for (const char* h : headers) menus.push_back({h, menupath::line({h, "Kellner"})});
  auto open = [](const Submenu& s) { return menupath::keys_to({s.header}, {kEnter}); };
  // Types the value in the TOLV submenu only. Esc and Home then return to the first line of the
  // top menu, where the paths of the later steps begin.
  std::vector<int> type = menupath::keys_to({menus[1].header, "Kellner"}, {'4', '2', kEsc, kHome});
  std::vector<Step> steps{{type, [] { EXPECT_EQ(station::kelact, 42); }}};
  for (const Submenu& s : menus) {
    auto k = open(s);
    // The steps run only after this loop, so the check keeps its own copy of s. A step whose check
    // is nullptr, like the one after it, just presses its keys.
    steps.push_back({k, [&, s] {
                       EXPECT_EQ(shown(s.waiter), "Kellner:          42") << "header " << s.header;
                     }});
    steps.push_back({{kEsc, kHome}, nullptr});
  }
  run(steps);
}

// The variable is a signed 16-bit number but shown unsigned, hence the separate type for the
// expected value.
struct FieldCase {
  const char* line;  // in the GARNO 4 table bons submenu
  const char* keys;
  std::int16_t* var;
  std::uint16_t value;
  const char* text;
};

TEST_F(ParamsTest, ParameterFields) {
  // "Tisch Nr." accepts five digits up to 65535. "Artikel Nr." does not: after 12345 only the
  // final 5 is left.
  const FieldCase cases[] = {
      {"Credit Gruppe", "12", &station::g_Grup, 12, "Credit Gruppe:    12"},
      {"Credit Node", "999", &station::g_Node, 999, "Credit Node:     999"},
      {"Tisch Nr.", "65535", &station::tisact, 65535, "Tisch Nr.:     65535"},
      {"Artikel Nr.", "12345", &station::pluact, 5, "Artikel Nr.:       5"},
      {"Stück", "0", &station::stkact, 0,
       "St\x81"
       "ck:             0"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.text);
    const menupath::Path path{"GARNO 4 TISCH-BONS", c.line};
    const int line = menupath::line(path);
    std::vector<int> k = menupath::keys_to(path);
    for (const char* p = c.keys; *p; ++p) k.push_back(*p);
    k.push_back(kEnter);
    run({{k, [&] {
            // 65535 is stored as -1 in the signed variable; the cast turns it back before
            // comparing.
            EXPECT_EQ(std::uint16_t(*c.var), c.value);
            EXPECT_EQ(shown(line), c.text);
            EXPECT_EQ(active().a, line);  // Enter ends the input, moves nothing
          }}});
    app::menue_init();
  }
}

}  // namespace
