#include "app/main.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/menue.h"
#include "console/windows.h"
#include "platform/testing/headless.h"
#include "platform/video.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "station/state.h"

namespace {

constexpr int kEsc = 27;
const std::string kQuestion = "ABBRUCH ? <J>";

class ProgramRun : public ::testing::Test {
 protected:
  // Runs main() to its end; at each wait the next step looks at the station
  // and presses a key. Running out of steps fails the test.
  void run(std::vector<std::function<void()>> steps) {
    std::size_t next = 0;
    hl.on_idle = [&] {
      if (next == steps.size()) return false;
      steps[next++]();
      return true;
    };
    EXPECT_NO_THROW(app::main());
    hl.on_idle = nullptr;
    EXPECT_EQ(next, steps.size()) << "main ended early";
  }
  std::string messages() const { return hl.text(2, 20, 56, 48); }
  std::string blank_messages() const {
    std::string rows;
    for (int y = 20; y <= 48; ++y) rows += std::string(55, ' ') + (y < 48 ? "\n" : "");
    return rows;
  }
  // First line of the top menu highlighted (yellow on blue).
  bool top_menu_first_line() const { return hl.fg(59, 21) == 14 && hl.bg(59, 21) == 1; }

  platform::testing::Headless hl;
};

TEST_F(ProgramRun, StartsWithStartValuesAndComTwoAndEndsOnJ) {
  // Left over from anything before: main sets its own.
  station::kelact = station::pluact = station::stkact = 77;
  station::tisact = station::anfrmode = station::reptime = station::repwert = station::t600mode = 5;
  serial::baud = 1200;
  serial::protokoll = 3;

  run({
      [&] {
        EXPECT_EQ(station::kelact, 1);
        EXPECT_EQ(station::pluact, 1);
        EXPECT_EQ(station::stkact, 1);
        EXPECT_EQ(station::tisact, 0);
        EXPECT_EQ(station::anfrmode, 0);
        EXPECT_EQ(station::reptime, 0);
        EXPECT_EQ(station::repwert, 0);
        EXPECT_EQ(station::t600mode, 0);
        EXPECT_EQ(serial::protokoll, 0);
        EXPECT_EQ(serial::baud, 9600);
        EXPECT_EQ(serial::comact, 2);
        // COM2 at 9600 baud, 8 bits, no parity, 2 stop bits, DTR and RTS on.
        EXPECT_EQ(hl.peer(2).format, (platform::LineFormat{12, 8, 'N', 2}));
        EXPECT_TRUE(hl.peer(2).dtr && hl.peer(2).rts);
        EXPECT_EQ(platform::video().rows, 50);
        EXPECT_EQ(hl.text(10, 19, 18, 19), " MELDUNG ");
        EXPECT_EQ(console::awind, 3);
        hl.key(kEsc);
      },
      [&] {
        EXPECT_EQ(hl.text(3, 21, 15, 21), kQuestion);
        EXPECT_EQ(platform::video().cursor, platform::CursorShape::Normal);
        hl.key('J');
      },
  });
  // The port given back, the screen 80 x 25 and empty.
  EXPECT_FALSE(hl.peer(2).dtr || hl.peer(2).rts);
  EXPECT_EQ(platform::video().rows, 25);
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(hl.row(y), std::string(80, ' ')) << y;
}

TEST_F(ProgramRun, AnyOtherKeyDeclinesAndKeepsEverything) {
  for (const int declining : {13, kEsc, 0x148, int{'n'}, int{'K'}, int{' '}}) {
    SCOPED_TRACE(declining);
    run({
        [&] { hl.key(kEsc); },
        [&] {
          ASSERT_EQ(hl.text(3, 21, 15, 21), kQuestion);
          // Changed meanwhile, as the menu would.
          station::kelact = 42;
          station::tisact = 17;
          serial::baud = 19200;
          station::anfrmode = 1;
          hl.key(declining);
        },
        [&] {
          EXPECT_EQ(messages(), blank_messages());
          EXPECT_TRUE(top_menu_first_line());
          EXPECT_EQ(platform::video().cursor, platform::CursorShape::None);
          EXPECT_EQ(console::awind, 3);
          EXPECT_EQ(station::kelact, 42);
          EXPECT_EQ(station::tisact, 17);
          EXPECT_EQ(serial::baud, 19200);
          EXPECT_EQ(station::anfrmode, 1);
          EXPECT_EQ(serial::comact, 2);
          EXPECT_TRUE(hl.peer(2).dtr);  // the port stayed open
          station::anfrmode = 0;
          hl.key(kEsc);
        },
        [&] {
          EXPECT_EQ(hl.text(3, 21, 15, 21), kQuestion);
          hl.key('j');
        },
    });
    if (HasFailure()) return;
  }
}

}  // namespace
