// A captured line passes every byte on and notes it with the time the
// clock gives, and wakes the idle wait for the capture as well as the line.
#include "lines/capture_line.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/host_line.h"

namespace lines {
namespace {

class Scripted : public platform::LineBackend {
 public:
  std::deque<std::uint8_t> in;
  std::string out;
  int wants = -1;  // what service() returns
  std::vector<platform::LineFormat> formats;
  std::size_t queued() const override { return in.size(); }
  void configure(const platform::LineFormat& f) override { formats.push_back(f); }
  bool receive(std::uint8_t& byte) override {
    if (in.empty()) return false;
    byte = in.front();
    in.pop_front();
    return true;
  }
  void transmit(std::uint8_t byte) override { out.push_back(static_cast<char>(byte)); }
  int service() override { return wants; }
};

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(f, l);) {
    if (!l.empty() && l[0] != '#') out.push_back(l);
  }
  return out;
}

TEST(CaptureLine, PassesBytesOnAndNotesThem) {
  fdtest::TempDir dir;
  const std::string path = dir / "capture.txt";
  std::string error;
  std::shared_ptr<capture::Capture> cap = capture::Capture::open(path, 1000, error);
  ASSERT_TRUE(cap) << error;
  auto inner = std::make_unique<Scripted>();
  Scripted& peer = *inner;
  std::int64_t now = 1005;
  CaptureLine line(std::move(inner), cap, "COM2", [&now] { return now; });

  line.transmit(0x05);
  peer.in = {0x10, '0'};
  now = 1007;
  std::uint8_t b = 0;
  ASSERT_TRUE(line.receive(b));
  EXPECT_EQ(b, 0x10);
  ASSERT_TRUE(line.receive(b));
  EXPECT_EQ(b, '0');
  EXPECT_FALSE(line.receive(b));  // nothing noted for no byte
  EXPECT_EQ(peer.out, "\x05");

  // The earlier of the line's wish and the capture's open run.
  now = 1020;
  peer.wants = 50;
  EXPECT_EQ(line.service(), 50);
  peer.wants = -1;
  EXPECT_EQ(line.service(), 87);
  EXPECT_EQ(lines_of(path), (std::vector<std::string>{"         5 COM2 TX 05  |.|"}));
  now = 1200;
  EXPECT_EQ(line.service(), -1);
  EXPECT_EQ(lines_of(path), (std::vector<std::string>{"         5 COM2 TX 05  |.|",
                                                      "         7 COM2 RX 10 30  |.0|"}));
}

// In a pcapng capture the port is described by its wiring and, once the
// UART sets them, its rate and format; each description before the packets
// that were sent under it.
TEST(CaptureLine, DescribesThePortByWiringRateAndFormat) {
  fdtest::TempDir dir;
  const std::string path = dir / "capture.pcapng";
  std::string error;
  std::shared_ptr<capture::Capture> cap =
      capture::Capture::open(path, 0, error, capture::Format::kPcapng);
  ASSERT_TRUE(cap) << error;
  auto inner = std::make_unique<Scripted>();
  Scripted& peer = *inner;
  std::int64_t now = 0;
  CaptureLine line(
      std::move(inner), cap, "COM3", [&now] { return now; }, "sim:kav");
  line.transmit('E');
  platform::LineFormat f;
  f.divisor = 96;  // 1200 baud
  f.data_bits = 7;
  f.parity = 'E';
  f.stop_bits = 1;
  line.configure(f);
  line.transmit('E');
  now = 200;
  EXPECT_EQ(line.service(), -1);  // the run ended, the file has it all
  ASSERT_EQ(peer.formats, std::vector<platform::LineFormat>{f});  // passed on
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t before = written.find("sim:kav, rate and format not set yet");
  const std::size_t after = written.find("sim:kav, 1200 baud 7E1");
  ASSERT_NE(before, std::string::npos);
  ASSERT_NE(after, std::string::npos);
  EXPECT_LT(before, after);
  EXPECT_NE(written.find("COM3"), std::string::npos);
}

}  // namespace
}  // namespace lines
