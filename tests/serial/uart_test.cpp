/*
 * Checks how a serial port is opened, switched and released, and how received bytes reach the
 * ring, on a simulated PC. chsio programs the UART registers, the interrupt mask and the vector;
 * the tests read these back through the port functions and compare some of them with what the peer
 * sees. For reception the peer sends, platform::pump lets the interrupts run, and testuart or
 * readuart then look at the ring. TearDown drops the port and clears comact, so no test inherits
 * an open port.
 */
#include "serial/uart.h"

#include <gtest/gtest.h>

#include <string>

#include "console/windows.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/testing/headless.h"
#include "serial/monitor.h"

namespace {

using platform::testing::Headless;

constexpr std::uint16_t kMasterMask = 0x21, kSlaveMask = 0xA1;

// Its address marks a vector as set by somebody else, so a test can tell whether the old entry was
// kept or put back.
void other_handler() {}

// Divisor latch of the UART at base, read with DLAB set and LCR put back.
unsigned divisor_at(std::uint16_t base) {
  const std::uint8_t lcr = platform::inportb(base + 3);
  // With bit 7 set, base and base + 1 are the latch. Without it they are the data and interrupt
  // enable registers, and reading base could take away a received byte. For 300 baud the latch
  // reads 0x80 and 0x01, which makes 384.
  platform::outportb(base + 3, lcr | 0x80);
  const unsigned d = platform::inportb(base) | (platform::inportb(base + 1) << 8);
  platform::outportb(base + 3, lcr);
  return d;
}

class Uart : public ::testing::Test {
 protected:
  void SetUp() override {
    console::scr_init();  // readuart shows what it takes
    for (std::int16_t nr = 0; nr < 4; ++nr) console::win_init(nr, 2, 2, 79, 9, 0, 2);
    serial::reset_link();
  }
  void TearDown() override {
    // drop_sio keeps the port number, so comact has to be cleared separately.
    serial::drop_sio();
    serial::comact = 0;
  }
  Headless hl;
};

TEST_F(Uart, OpeningCom2At9600ProgramsThePortAndUnmasksLine3) {
  const std::uint8_t master_before = platform::inportb(kMasterMask);
  const std::uint8_t slave_before = platform::inportb(kSlaveMask);
  // Non-zero beforehand, so the zeros below prove that chsio clears both.
  serial::rx = 3;
  serial::tx = 1;
  serial::chsio(9600, 2);

  EXPECT_EQ(serial::comact, 2);
  EXPECT_EQ(serial::rx, 0);
  EXPECT_EQ(serial::tx, 0);
  EXPECT_EQ(divisor_at(0x2F8), 12u);
  EXPECT_EQ(platform::inportb(0x2F8 + 3), 0x07);
  EXPECT_EQ(platform::inportb(0x2F8 + 1), 0x01);
  EXPECT_EQ(platform::inportb(0x2F8 + 4), 0x0B);
  EXPECT_EQ(platform::inportb(kMasterMask), master_before & 0xF7);
  EXPECT_EQ(platform::inportb(kSlaveMask), slave_before);
  EXPECT_EQ(serial::icntrl, master_before);
  EXPECT_EQ(platform::getvect(0x0B), &serial::rxsio);

  const auto& p = hl.peer(2);
  EXPECT_EQ(p.format.divisor, 12);
  EXPECT_EQ(p.format.data_bits, 8);
  EXPECT_EQ(p.format.parity, 'N');
  EXPECT_EQ(p.format.stop_bits, 2);
  EXPECT_TRUE(p.dtr);
  EXPECT_TRUE(p.rts);
  EXPECT_TRUE(platform::interrupts_enabled());
}

TEST_F(Uart, DivisorFromTheRate) {
  struct Case {
    std::int16_t baud;
    unsigned divisor;
  };
  // The rate is a signed 16-bit value taken as unsigned: -27136 means 38400, and 115200 / 38400 =
  // 3. The division cuts off, so 115 gives 1001 and 65535 gives 1. Rate 1 gets the largest value
  // the latch can hold.
  const Case cases[] = {
      {9600, 12},
      {19200, 6},
      {1200, 96},
      {300, 384},
      {115, 1001},
      {-27136 /* 38400 */, 3},
      {-7936 /* 57600 */, 2},
      {1, 65535},  // 115200 does not fit the latch
      {2, 57600},
      {-1 /* 65535 */, 1},
  };
  for (const Case& c : cases) {
    serial::chsio(c.baud, 2);
    EXPECT_EQ(divisor_at(0x2F8), c.divisor) << "baud " << c.baud;
    EXPECT_EQ(platform::inportb(0x2F8 + 3), 0x07) << "baud " << c.baud;
  }
}

TEST_F(Uart, RateZeroKeepsTheDivisorThePortHad) {
  serial::chsio(1200, 2);
  // Rate 0 has no divisor, so the 96 from 1200 baud stays, while the rest of the port is set up as
  // usual.
  serial::chsio(0, 2);
  EXPECT_EQ(divisor_at(0x2F8), 96u);
  EXPECT_EQ(platform::inportb(0x2F8 + 3), 0x07);
  EXPECT_EQ(platform::inportb(0x2F8 + 1), 0x01);
  EXPECT_EQ(platform::getvect(0x0B), &serial::rxsio);
}

TEST_F(Uart, DropBeforeAnyOpenChangesNothing) {
  const std::uint8_t master = platform::inportb(kMasterMask);
  const std::uint8_t slave = platform::inportb(kSlaveMask);
  // Nothing has been saved at this point, so a drop that wrote back saved values would spoil this
  // vector or the masks.
  platform::setvect(0x0B, other_handler);
  serial::drop_sio();
  EXPECT_EQ(platform::inportb(kMasterMask), master);
  EXPECT_EQ(platform::inportb(kSlaveMask), slave);
  EXPECT_EQ(platform::getvect(0x0B), &other_handler);
  EXPECT_EQ(serial::comact, 0);
}

TEST_F(Uart, DropReleasesThePortAndKeepsComact) {
  platform::setvect(0x0B, other_handler);
  const std::uint8_t master = platform::inportb(kMasterMask);
  serial::chsio(19200, 2);
  serial::drop_sio();
  EXPECT_EQ(serial::comact, 2);
  EXPECT_EQ(platform::inportb(kMasterMask), master);
  EXPECT_EQ(platform::getvect(0x0B), &other_handler);
  // Released, the port has 8 data bits and one stop bit, against two while it was open.
  EXPECT_EQ(platform::inportb(0x2F8 + 3), 0x03);
  EXPECT_EQ(platform::inportb(0x2F8 + 1), 0x00);
  EXPECT_EQ(platform::inportb(0x2F8 + 4), 0x00);
  EXPECT_EQ(divisor_at(0x2F8), 6u);  // the latch is left alone
  EXPECT_FALSE(hl.peer(2).dtr);
  EXPECT_FALSE(hl.peer(2).rts);
  EXPECT_TRUE(platform::interrupts_enabled());
}

TEST_F(Uart, SwitchingCom1ToCom3RestoresTheFirstMaskAndChangesTheSecond) {
  platform::setvect(0x0C, other_handler);
  const std::uint8_t master = platform::inportb(kMasterMask);
  const std::uint8_t slave = platform::inportb(kSlaveMask);
  serial::chsio(9600, 1);
  EXPECT_EQ(platform::inportb(kMasterMask), master & 0xEF);
  EXPECT_EQ(platform::getvect(0x0C), &serial::rxsio);

  serial::chsio(9600, 3);
  EXPECT_EQ(platform::inportb(kMasterMask), master);
  EXPECT_EQ(platform::getvect(0x0C), &other_handler);
  EXPECT_EQ(serial::icntrl, slave);
  EXPECT_EQ(platform::inportb(kSlaveMask), slave & 0x7F);
  EXPECT_EQ(platform::getvect(0x77), &serial::rxsio);
  EXPECT_EQ(platform::inportb(0x3F8 + 4), 0x00);  // old port: interrupt output off
  EXPECT_EQ(platform::inportb(0x3E8 + 4), 0x0B);

  // COM4 shares the vector and the mask bit.
  serial::chsio(9600, 4);
  EXPECT_EQ(platform::getvect(0x77), &serial::rxsio);
  EXPECT_EQ(platform::inportb(kSlaveMask), slave & 0x7F);
  // Mask and vector return to their state before COM3 was opened, so the step from COM3 to COM4
  // must not have saved the unmasked value or rxsio as the old state.
  serial::drop_sio();
  EXPECT_EQ(platform::inportb(kSlaveMask), slave);
  EXPECT_EQ(platform::getvect(0x77), nullptr);
}

TEST_F(Uart, ReceivesOnEachPortThroughItsVector) {
  for (std::int16_t com = 1; com <= 4; ++com) {
    // The three bytes of a round stay unread and the next round still expects 2, so opening a port
    // has to empty the ring and start again at index 0.
    serial::chsio(9600, com);
    hl.peer(com).send("ok");
    platform::pump();
    EXPECT_EQ(serial::testuart(), 2) << "COM" << com;
    EXPECT_EQ(serial::rxbuffer[0], 'o');
    EXPECT_EQ(serial::rxbuffer[1], 'k');
    // the controllers got their end of interrupt: the next byte comes too
    hl.peer(com).send("!");
    platform::pump();
    EXPECT_EQ(serial::testuart(), 3) << "COM" << com;
  }
}

TEST_F(Uart, RingEntriesAreUnsignedBytes) {
  serial::chsio(9600, 2);
  // Given as a list because a string literal would end at the zero byte.
  hl.peer(2).send({0xFF, 0x80, 0x00});
  platform::pump();
  ASSERT_EQ(serial::testuart(), 3);
  EXPECT_EQ(serial::rxbuffer[0], 0xFF);
  EXPECT_EQ(serial::rxbuffer[1], 0x80);
  EXPECT_EQ(serial::rxbuffer[2], 0x00);
}

TEST_F(Uart, EveryReceivedEnqIsCountedInAnyFamily) {
  serial::chsio(9600, 2);
  for (std::int16_t family : {0, 1, 2, 3}) {
    serial::protokoll = family;
    serial::rx = 0;
    // The literal is split so that 12 and A are not swallowed by the hex escape before them. The
    // ENQs are counted on reception, before anything is read.
    hl.peer(2).send(
        "\x05"
        "12\x05"
        "A\x05");
    platform::pump();
    EXPECT_EQ(serial::rx, 3) << "family " << family;
    serial::flush_ring();
  }
}

TEST_F(Uart, RingWrapsAfter1991Characters) {
  serial::chsio(9600, 2);
  std::string got;
  // Must not ask for more than the ring holds, as readuart waits on an empty ring.
  auto take = [&](int n) {
    for (int i = 0; i < n; ++i) got.push_back(static_cast<char>(serial::readuart()));
  };
  std::string sent;
  for (int i = 0; i < 1991; ++i) sent.push_back(static_cast<char>('a' + i % 26));
  hl.peer(2).send(sent.substr(0, 1500));
  platform::pump();
  take(1500);
  hl.peer(2).send(sent.substr(1500));
  platform::pump();
  // The value is 0 - 1500, so waiting characters show as non-zero, not as positive.
  EXPECT_LT(serial::testuart(), 0);  // the write index has wrapped, the read index not yet
  take(491);
  EXPECT_EQ(got, sent);
  EXPECT_EQ(serial::rxcounter[0], 0);
  EXPECT_EQ(serial::rxcounter[1], 0);
  EXPECT_EQ(serial::testuart(), 0);
}

TEST_F(Uart, OverflowLosesCharactersSilently) {
  serial::chsio(9600, 2);
  // 1991 unread characters: the write index comes round to the read index.
  hl.peer(2).send(std::string(1991, 'x'));
  platform::pump();
  // Equal indexes also mean an empty ring, so a full one cannot be told from it.
  EXPECT_EQ(serial::testuart(), 0);
  // One more: only it can be read, it overwrote the first.
  hl.peer(2).send("y");
  platform::pump();
  // y went into slot 0 and put the write index one ahead, which leaves the other 1990 characters
  // out of reach.
  EXPECT_EQ(serial::testuart(), 1);
  EXPECT_EQ(serial::readuart(), 'y');
  EXPECT_EQ(serial::testuart(), 0);
}

TEST_F(Uart, FlushDiscardsWhatIsWaiting) {
  serial::chsio(9600, 2);
  hl.peer(2).send("abc");
  platform::pump();
  ASSERT_EQ(serial::testuart(), 3);
  serial::flush_ring();
  EXPECT_EQ(serial::testuart(), 0);
  hl.peer(2).send("d");
  platform::pump();
  EXPECT_EQ(serial::readuart(), 'd');
}

}  // namespace
