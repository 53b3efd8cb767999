// A captured line passes every byte on and notes it with the time the
// clock gives, and wakes the idle wait for the capture as well as the line.
#include "lines/capture_line.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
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
  std::size_t queued() const override { return in.size(); }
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

}  // namespace
}  // namespace lines
