#include "lines/pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "tests/support/host_line.h"

namespace lines {
namespace {

using fdtest::read_fd;
using fdtest::receive_from;
using fdtest::TempDir;

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(PtyLine, PeerAndStationTalkThroughTheLink) {
  TempDir dir;
  const std::string link = dir / "com2";
  std::string error;
  auto line = PtyLine::open(link, error);
  ASSERT_TRUE(line) << error;
  char target[256] = {};
  ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(line->slave_name(), target);

  const int peer = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(peer, 0);
  // Raw from the start: no echo, no line editing, all 256 values pass.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  ASSERT_EQ(::write(peer, all.data(), all.size()), 256);
  EXPECT_EQ(receive_from(*line, 256), all);

  const std::string sent(
      "\x05\x10"
      "0\x02"
      "ABC\r\n\x03\xFF");
  for (const char c : sent) line->transmit(static_cast<std::uint8_t>(c));
  line->flush();  // as the machine does before it waits
  EXPECT_EQ(read_fd(peer, sent.size()), sent);
  // Nothing came back by echo.
  std::uint8_t b;
  EXPECT_FALSE(line->receive(b));
  ::close(peer);

  line.reset();
  EXPECT_FALSE(exists(link));
}

TEST(PtyLine, NoPeerNeitherHangsNorWakesTheIdleWait) {
  TempDir dir;
  std::string error;
  auto line = PtyLine::open(dir / "com2", error);
  ASSERT_TRUE(line) << error;

  pollfd p{line->wait_fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 50), 0) << "revents " << p.revents;

  // Far more than the kernel buffers: the rest is lost, promptly.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200000; ++i) line->transmit('x');
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // A peer that came and went leaves no hang-up behind either.
  const int peer = ::open(line->link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(peer, 0);
  ::close(peer);
  p = {line->wait_fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 50), 0) << "revents " << p.revents;
}

// A line on a pty and a raw peer on its link, as a simulator would open it.
class RawPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    line = PtyLine::open(dir / "com2", error);
    ASSERT_TRUE(line) << error;
    peer = ::open(line->link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(peer, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(peer, &t), 0);
    ::cfmakeraw(&t);
    ASSERT_EQ(::tcsetattr(peer, TCSANOW, &t), 0);
  }
  void TearDown() override {
    if (peer >= 0) ::close(peer);
  }

  TempDir dir;
  std::unique_ptr<PtyLine> line;
  int peer = -1;
};

// The station reads a few KB at a time and only when it has taken what it
// read: the rest stays in the kernel, and a writer faster than the line
// waits instead of losing bytes.
TEST_F(RawPeer, AFastWriterIsHeldBackAndLosesNothing) {
  std::string sent;
  for (int i = 0; sent.size() < 300000; ++i) sent += std::to_string(i) + ' ';
  std::size_t written = 0;
  auto write_what_fits = [&] {
    while (written < sent.size()) {
      const ssize_t n = ::write(peer, sent.data() + written, sent.size() - written);
      if (n <= 0) return;
      written += static_cast<std::size_t>(n);
    }
  };
  write_what_fits();
  ASSERT_LT(written, sent.size()) << "the writer was not held back";

  line->fill();
  const std::size_t first = line->queued();
  EXPECT_GT(first, 0u);
  EXPECT_LE(first, 4096u);
  std::uint8_t b;
  ASSERT_TRUE(line->receive(b));
  line->fill();
  EXPECT_EQ(line->queued(), first - 1) << "no more read while the queue has bytes";

  std::string got(1, static_cast<char>(b));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.size() < sent.size() && std::chrono::steady_clock::now() < until) {
    while (line->receive(b)) got.push_back(static_cast<char>(b));
    write_what_fits();
    pollfd p{line->wait_fd(), POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) line->fill();
  }
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "bytes lost or out of order";
}

// A top-up reads behind the bytes still queued, and only once less than
// half the queue is left, so a writer is still held back.
TEST_F(RawPeer, ATopUpReadsBehindTheQueueOnceItRunsShort) {
  // The pty hands a write on in pieces: wait until the kernel holds
  // `readable` bytes for the station, so that a read gets all of them.
  auto write_and_wait = [&](const std::string& bytes, std::size_t readable) {
    ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int n = 0;
    while (::ioctl(line->wait_fd(), FIONREAD, &n) == 0 && static_cast<std::size_t>(n) < readable &&
           std::chrono::steady_clock::now() < until) {
      ::usleep(1000);
    }
    ASSERT_GE(static_cast<std::size_t>(n), readable);
  };
  std::string sent;
  for (int i = 0; sent.size() < 3000; ++i) sent += std::to_string(i) + ' ';
  sent.resize(3000);
  write_and_wait(sent, sent.size());
  line->fill();
  const std::size_t first = line->queued();
  ASSERT_GT(first, 2048u) << "the test needs a queue more than half full";

  write_and_wait("tail", sent.size() - first + 4);
  line->top_up();
  EXPECT_EQ(line->queued(), first) << "more than half left: nothing read";

  std::string got;
  std::uint8_t b;
  while (line->queued() >= 2048 && line->receive(b)) got.push_back(static_cast<char>(b));
  line->top_up();
  EXPECT_EQ(line->queued(), first - got.size() + (3000 - first) + 4) << "read behind the queue";
  while (line->receive(b)) got.push_back(static_cast<char>(b));
  EXPECT_EQ(got, sent + "tail") << "in order, nothing lost";
}

TEST(PtyLine, OldLinkIsReplacedAnythingElseIsRefused) {
  TempDir dir;
  std::string error;

  const std::string old_link = dir / "stale";
  ASSERT_EQ(::symlink("/dev/pts/does-not-exist", old_link.c_str()), 0);
  auto line = PtyLine::open(old_link, error);
  ASSERT_TRUE(line) << error;
  char target[256] = {};
  ASSERT_GT(::readlink(old_link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(line->slave_name(), target);
  line.reset();

  const std::string file = dir / "file";
  std::ofstream(file) << "keep me";
  EXPECT_FALSE(PtyLine::open(file, error));
  EXPECT_NE(error.find("not a symbolic link"), std::string::npos) << error;
  std::ifstream in(file);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep me");

  EXPECT_FALSE(PtyLine::open(dir.path(), error));  // a directory
}

TEST(PtyLine, LinkPutThereByAnotherProgramIsLeftAlone) {
  TempDir dir;
  const std::string link = dir / "com2";
  std::string error;
  auto line = PtyLine::open(link, error);
  ASSERT_TRUE(line) << error;
  ASSERT_EQ(::unlink(link.c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
  line.reset();
  EXPECT_TRUE(exists(link));
}

}  // namespace
}  // namespace lines
