/*
 * Runs TtyLine and ModemWatch against pseudo-terminals: the line opens the slave by its path,
 * while the test plays the connected device on the master and reads the termios settings back. The
 * formats given to the line carry a divisor of 115200 baud, data bits, a parity letter and stop
 * bits. One test checks the conversion to termios alone, without a device, because a
 * pseudo-terminal does not keep every bit. The others cover opening, exclusive use, traffic, and
 * losing and regaining the device.
 */
#include "lines/tty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/host_line.h"

namespace lines {
namespace {

using fdtest::FakeDevice;
using fdtest::read_fd;
using fdtest::receive_from;
using fdtest::TempDir;

TEST(TtyLine, RawModeFormatAndRestoreOnClose) {
  FakeDevice dev;
  ASSERT_FALSE(dev.slave.empty());
  const termios before = dev.settings();
  ASSERT_TRUE(before.c_lflag & ICANON);  // a fresh pty starts cooked

  std::string error;
  auto line = TtyLine::open(dev.slave, error);
  ASSERT_TRUE(line) << error;
  termios t = dev.settings();
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_FALSE(t.c_iflag & (ICRNL | IXON));

  // A pseudo-terminal keeps 8 bits without parity whatever it is told; the
  // rest of the format shows.
  line->configure({48, 7, 'O', 2});
  t = dev.settings();
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & PARODD);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  line->configure({12, 8, 'N', 1});
  t = dev.settings();
  EXPECT_FALSE(t.c_cflag & (CSTOPB | PARODD));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));

  // 115200 / 5: no B constant; exact where the device takes it, else the
  // standard rate below.
  line->configure({5, 8, 'N', 1});
  const std::uint32_t rate = detail::current_rate(dev.master);
  EXPECT_TRUE(rate == 23040 || rate == 19200) << rate;

  line.reset();
  t = dev.settings();
  EXPECT_EQ(t.c_lflag, before.c_lflag);
  EXPECT_EQ(t.c_iflag, before.c_iflag);
  EXPECT_EQ(t.c_oflag, before.c_oflag);
  // The speed bits are part of c_cflag on Linux, so this also proves that the old baud rate is
  // back.
  EXPECT_EQ(t.c_cflag, before.c_cflag);
}

// A pseudo-terminal tells no status lines: the line says it has none.
TEST(TtyLine, APseudoTerminalHasNoModemStatus) {
  FakeDevice dev;
  std::string error;
  auto line = TtyLine::open(dev.slave, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->modem_status(), -1);
}

// A driver that cannot wait for the lines (here a pseudo-terminal's) makes
// the watcher say so once and end; stopping it never hangs.
TEST(ModemWatch, ADriverThatCannotWaitIsToldOnceAndTheWatcherEnds) {
  FakeDevice dev;
  const int fd = ::open(dev.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ModemWatch watch;
  ASSERT_TRUE(watch.start(fd));
  ASSERT_GE(watch.fd(), 0);
  pollfd p{watch.fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_TRUE(watch.take());
  EXPECT_FALSE(watch.take()) << "told once";
  // Stopping gives up fd(), and a second stop must do no harm. The port's own descriptor belongs
  // to the test and is closed after the watcher has ended.
  watch.stop();
  EXPECT_EQ(watch.fd(), -1);
  watch.stop();
  ::close(fd);
}

TEST(TtyLine, FormatBecomesTermiosSettings) {
  struct Case {
    platform::LineFormat format;
    tcflag_t size;
    // Mark parity is CMSPAR with PARODD, space parity CMSPAR without it, so the three bits are
    // compared together.
    tcflag_t parity;  // PARENB | PARODD | CMSPAR as expected
    bool two_stops;
    speed_t speed;
  };
  const Case cases[] = {
      {{12, 8, 'N', 2}, CS8, 0, true, B9600},
      {{48, 7, 'E', 1}, CS7, PARENB, false, B2400},
      {{384, 5, 'O', 1}, CS5, PARENB | PARODD, false, B300},
      {{1, 6, 'M', 2}, CS6, PARENB | PARODD | CMSPAR, true, B115200},
      {{6, 8, 'S', 1}, CS8, PARENB | CMSPAR, false, B19200},
      {{3, 8, 'N', 1}, CS8, 0, false, B38400},
      {{2, 8, 'N', 1}, CS8, 0, false, B57600},
      {{5, 8, 'N', 1}, CS8, 0, false, B19200},  // 23040: nearest standard rate below
      {{0, 8, 'N', 1}, CS8, 0, false, B50},     // divisor 0 is 65536: 1 baud
  };
  for (const Case& c : cases) {
    // Starts from settings the format must undo: cooked input, parity, two stop bits and hardware
    // flow control. A bit that is only ever added and never cleared fails in the 8N1 rows.
    termios t{};
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS;
    t.c_iflag = ICRNL | IXON;
    detail::set_line_format(t, c.format);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.format.divisor;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.format.divisor;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stops) << c.format.divisor;
    // Worked rows: 384 gives 115200 / 384 = 300. Divisor 0 counts as 65536, under 2 baud, and
    // lands on B50, the slowest rate in the table.
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.format.divisor;
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | CRTSCTS), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
    // The struct started zeroed, so the 1 has to come from set_line_format; a blocking read then
    // waits for at least one byte.
    EXPECT_EQ(t.c_cc[VMIN], 1);
  }
}

TEST(TtyLine, SecondOpenIsBusyUntilTheFirstIsClosed) {
  FakeDevice dev;
  std::string error;
  auto first = TtyLine::open(dev.slave, error);
  ASSERT_TRUE(first) << error;
  // Both opens come from one process, so a lock that belongs to the process as a whole would let
  // the second one through.
  EXPECT_FALSE(TtyLine::open(dev.slave, error));
  EXPECT_EQ(error, "port busy");
  first.reset();
  EXPECT_TRUE(TtyLine::open(dev.slave, error)) << error;
}

TEST(TtyLine, BytesBothWaysAndAFullDeviceDoesNotHang) {
  FakeDevice dev;
  std::string error;
  auto line = TtyLine::open(dev.slave, error);
  ASSERT_TRUE(line) << error;

  ASSERT_EQ(::write(dev.master, "\x05\x00\xFF\r\n", 5), 5);
  EXPECT_EQ(receive_from(*line, 5), std::string("\x05\x00\xFF\r\n", 5));
  for (const char c : std::string("EOT\x04\r\n")) line->transmit(static_cast<std::uint8_t>(c));
  // With output processing on, LF would become CR LF and the sixth byte read would be a second CR.
  EXPECT_EQ(read_fd(dev.master, 6), "EOT\x04\r\n");

  // Nobody takes the bytes: after one short wait they are dropped at once.
  line->configure({1, 8, 'N', 1});
  const auto start = std::chrono::steady_clock::now();
  // 100000 bytes in under 3 seconds leaves about 30 microseconds each, so a wait for every byte
  // could not pass.
  for (int i = 0; i < 100000; ++i) line->transmit('x');
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_GT(line->dropped(), 0u);
  EXPECT_TRUE(line->connected());

  // Once the other end reads again, bytes get through again.
  while (!read_fd(dev.master, 1 << 20, 100).empty()) {
  }
  // The backlog was drained first, so the one byte read back has to be this one; an 'x' still
  // queued would show up instead.
  line->transmit('!');
  EXPECT_EQ(read_fd(dev.master, 1), "!");
}

TEST(TtyLine, DeviceThatGoesAwayIsReopenedWithTheCurrentSettings) {
  TempDir dir;
  const std::string path = dir / "ttyUSB0";  // stands for the device node
  auto dev = std::make_unique<FakeDevice>();
  ASSERT_EQ(::symlink(dev->slave.c_str(), path.c_str()), 0);
  std::string error;
  auto line = TtyLine::open(path, error);
  ASSERT_TRUE(line) << error;
  line->configure({48, 7, 'E', 2});
  line->modem(true, true);
  EXPECT_EQ(line->service(), -1);

  dev.reset();  // pulled out
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (line->connected() && std::chrono::steady_clock::now() < until) {
    line->fill();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(line->connected());
  EXPECT_EQ(line->wait_fd(), -1);
  line->transmit('x');  // silently nowhere
  const int wait = line->service();
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 1000);

  // Plugged in again (under the same name).
  dev = std::make_unique<FakeDevice>();
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::symlink(dev->slave.c_str(), path.c_str()), 0);
  const auto back_until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!line->connected() && std::chrono::steady_clock::now() < back_until) {
    // service() both tries to reopen and returns the milliseconds until it wants calling again;
    // the floor of 1 turns the -1 of a fresh connection into a short sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, line->service())));
  }
  ASSERT_TRUE(line->connected());
  // The new pseudo-terminal starts cooked with its own defaults, so two stop bits, 2400 baud and
  // raw mode can only come from settings the line kept.
  const termios t = dev->settings();
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_FALSE(t.c_lflag & ICANON);

  line->transmit('A');
  EXPECT_EQ(read_fd(dev->master, 1), "A");
  ASSERT_EQ(::write(dev->master, "B", 1), 1);
  EXPECT_EQ(receive_from(*line, 1), "B");
}

}  // namespace
}  // namespace lines
