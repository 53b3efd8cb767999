// LSV2 exchanges over a real pseudo-terminal. The peer is plain POSIX code on
// the slave side; it runs whenever the station idles, so there is no thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "console/windows.h"
#include "lines/pty.h"
#include "platform/machine.h"
#include "serial/lsv2.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "station/state.h"
#include "station/ttst.h"
#include "tests/support/bytes.h"
#include "tests/support/peer_script.h"
#include "tests/support/temp_dir.h"

namespace {

struct TimedOut {};

using linebytes::block, linebytes::kAck0, linebytes::kAck1, linebytes::kEnq, linebytes::kEot,
    linebytes::kNak;

// The other station on the slave side of the pty, running the peer script.
class PeerStation {
 public:
  using Step = linebytes::Step;
  explicit PeerStation(std::vector<Step> steps)
      : script_(std::move(steps), [this](const std::string& a) { say(a); }) {}

  void attach(int fd) { fd_ = fd; }
  void say(const std::string& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void run() {
    char buf[256];
    ssize_t n;
    bool heard_any = false;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) {
      heard_any = true;
      for (ssize_t i = 0; i < n; ++i) script_.heard(buf[i]);
    }
    if (!heard_any && quiet) quiet();
  }
  // Called when the line was quiet since the last run.
  std::function<void()> quiet;
  std::size_t next_step() const { return script_.next_step(); }
  const std::string& transcript() const { return script_.transcript(); }
  std::string expected() const { return script_.expected(); }
  bool finished() const { return script_.finished(); }

 private:
  int fd_ = -1;
  linebytes::PeerScript script_;
};

// Waits for the master side as the host's idle wait would, but lets the
// peer run first, and gives up after a few seconds.
class PeerIdler : public platform::Idler {
 public:
  PeerIdler(PeerStation& peer, int master) : peer_(peer), master_(master) {}
  void idle(std::int64_t timeout_ns, platform::WaitSet& set) override {
    peer_.run();
    const std::int64_t limit = 10'000'000;
    const std::int64_t ns = timeout_ns < 0 ? limit : std::min(timeout_ns, limit);
    pollfd p{master_, POLLIN, 0};
    const timespec ts{0, static_cast<long>(ns)};
    if (::ppoll(&p, 1, &ts, nullptr) > 0) {
      for (int i = 0; i < set.count; ++i) set.ready[i] = set.fd[i] == master_;
    }
    if (std::chrono::steady_clock::now() > deadline_) throw TimedOut{};
  }

 private:
  PeerStation& peer_;
  int master_;
  std::chrono::steady_clock::time_point deadline_ =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
};

class OverPty : public ::testing::Test {
 protected:
  void start(std::vector<PeerStation::Step> steps) {
    std::string error;
    auto line = lines::PtyLine::open(dir_ + "/com2", error);
    ASSERT_TRUE(line) << error;
    const int master = line->wait_fd();
    platform::reset_machine();
    platform::attach_line(2, std::move(line));
    slave_ = ::open((dir_ + "/com2").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave_, 0);
    peer_ = std::make_unique<PeerStation>(std::move(steps));
    peer_->attach(slave_);
    idler_ = std::make_unique<PeerIdler>(*peer_, master);
    platform::set_idler(idler_.get());

    console::reset_keys();
    serial::reset_link();
    station::reset_state();
    console::open_screen();
    serial::chsio(serial::baud, 2);
  }
  void TearDown() override {
    serial::drop_sio();
    serial::comact = 0;
    platform::set_idler(nullptr);
    if (slave_ >= 0) ::close(slave_);
    platform::attach_line(2, nullptr);
    platform::reset_machine();
  }

  // The station sends last; let the peer hear it, as it would once the
  // station polls again.
  void drain() {
    platform::pump();
    for (int i = 0; i < 20 && !peer_->finished(); ++i) {
      ::usleep(5000);
      peer_->run();
    }
  }

  fdtest::TempDir tmp_;
  std::string dir_ = tmp_.path();
  int slave_ = -1;
  std::unique_ptr<PeerStation> peer_;
  std::unique_ptr<PeerIdler> idler_;
};

TEST_F(OverPty, SendsABlock) {
  start({{kEnq, kAck0}, {block("0005130001"), kAck1}, {kEot, ""}});
  EXPECT_EQ(serial::tx_lsv2("0005130001"), 0);
  drain();
  EXPECT_EQ(peer_->transcript(), peer_->expected());
  EXPECT_TRUE(peer_->finished());
}

TEST_F(OverPty, SendsAfterRefusedBids) {
  start({{kEnq, kNak}, {kEnq, kNak}, {kEnq, kAck0}, {block("0018"), kAck1}, {kEot, ""}});
  EXPECT_EQ(serial::tx_lsv2("0018"), 0);
  drain();
  EXPECT_EQ(peer_->transcript(), peer_->expected());
}

TEST_F(OverPty, ReceivesABlock) {
  start({{kAck0, block("0123 ABC")}, {kAck1, kEot}});
  peer_->say(kEnq);
  EXPECT_EQ(serial::rx_lsv2(station::rbuff, station::kRbuffSize), 0);
  EXPECT_STREQ(station::rbuff, "0123 ABC");
  EXPECT_EQ(peer_->transcript(), peer_->expected());
  EXPECT_EQ(serial::rx, 0);
}

TEST_F(OverPty, PollTakesTheFirstEnqAsTheFamilyThenReceivesBlocks) {
  // The first bid goes unanswered; the peer bids again after a pause.
  start({{kAck0, block("0018")}, {kAck1, kEot}, {kAck0, block("99")}, {kAck1, kEot}});
  std::size_t bid_for = 99;
  peer_->quiet = [&] {
    // Bid again when the station is quiet and the peer waits for DLE '0'.
    const std::size_t step = peer_->next_step();
    if ((step == 0 || step == 2) && bid_for != step) {
      bid_for = step;
      peer_->say(kEnq);
    }
  };
  peer_->say(kEnq);
  std::vector<std::string> got;
  for (int polls = 0; got.size() < 2 && polls < 4; ++polls) {
    if (station::ttst() == console::kEvLsv2) got.emplace_back(station::rbuff);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"0018", "99"}));
  EXPECT_EQ(peer_->transcript(), peer_->expected());
}

}  // namespace
