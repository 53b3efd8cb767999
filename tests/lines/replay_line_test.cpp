// A capture played back: the other side's runs at their recorded distances,
// answers to the station only once it has sent what they answered.
#include "lines/replay_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/host_line.h"

namespace lines {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

class Replay : public ::testing::Test {
 protected:
  std::unique_ptr<ReplayLine> open(const std::string& text, const std::string& label = "COM2") {
    const std::string path = dir_ / "capture.txt";
    std::ofstream(path) << "# line capture\n" << text;
    std::string error;
    auto line = ReplayLine::open(path, label, error, [this] { return now_; });
    EXPECT_TRUE(line) << error;
    return line;
  }
  // What the line holds now, taken out.
  static std::string take(ReplayLine& line) {
    std::string got;
    std::uint8_t b = 0;
    while (line.receive(b)) got += static_cast<char>(b);
    return got;
  }
  // The line serviced at `at`: what arrived, and when it next wants service.
  std::string at(ReplayLine& line, std::int64_t at, int* next = nullptr) {
    now_ = at;
    const int n = line.service();
    if (next) *next = n;
    return take(line);
  }

  fdtest::TempDir dir_;
  std::int64_t now_ = 10'000;
};

TEST_F(Replay, TheOtherSidesRunsKeepTheirDistances) {
  auto line = open(
      "  500 COM2 RX 05  |.|\n"
      "  550 COM2 RX 41 42  |AB|\n"
      " 1550 COM2 RX 43  |C|\n");
  ASSERT_TRUE(line);
  int next = 0;
  EXPECT_EQ(at(*line, 10'000, &next), "\x05") << "the first run at once";
  EXPECT_EQ(next, 0) << "taken before the machine waits";
  EXPECT_EQ(at(*line, 10'000, &next), "");
  EXPECT_EQ(next, 50);
  EXPECT_EQ(at(*line, 10'049), "");
  EXPECT_EQ(at(*line, 10'070), "AB");
  // Late service does not push the rest back.
  EXPECT_EQ(at(*line, 11'049, &next), "");
  EXPECT_EQ(next, 1);
  EXPECT_FALSE(line->finished());
  EXPECT_EQ(at(*line, 11'050, &next), "C");
  EXPECT_TRUE(line->finished());
  EXPECT_EQ(at(*line, 20'000, &next), "");
  EXPECT_EQ(next, -1) << "silent at the end";
}

TEST_F(Replay, AnswersWaitUntilTheStationHasSentWhatTheyAnswered) {
  auto line = open(
      "  100 COM2 TX 05  |.|\n"
      "  101 COM2 RX 10 30  |.0|\n"
      "  102 COM2 TX 02 30 03 33  |.0.3|\n"
      "  110 COM2 RX 10 31  |.1|\n"
      "  111 COM2 TX 04  |.|\n"
      "  300 COM2 RX 05  |.|\n");
  ASSERT_TRUE(line);
  int next = 0;
  EXPECT_EQ(at(*line, 10'000, &next), "");
  EXPECT_EQ(next, -1);
  EXPECT_TRUE(line->waiting_for_station());
  EXPECT_EQ(at(*line, 60'000), "") << "however long the station takes";

  now_ = 60'000;
  line->transmit(0x05);  // sent nowhere, but counted
  EXPECT_FALSE(line->waiting_for_station());
  EXPECT_EQ(at(*line, 60'000, &next), "");
  EXPECT_EQ(next, 1);
  EXPECT_EQ(at(*line, 60'001),
            "\x10"
            "0");
  // Three of the block's four bytes are not enough.
  for (int i = 0; i < 3; ++i) line->transmit(0x30);
  EXPECT_EQ(at(*line, 61'000), "");
  now_ = 61'000;
  line->transmit(0x33);
  EXPECT_EQ(at(*line, 61'008),
            "\x10"
            "1");
  now_ = 61'010;
  line->transmit(0x04);
  // The other side's next run follows the station's last byte at its distance.
  EXPECT_EQ(at(*line, 61'198), "");
  EXPECT_EQ(at(*line, 61'199), "\x05");
  EXPECT_TRUE(line->finished());
}

// A headless run ends a second after every capture is through; a capture
// that waits for the station is through only when nothing drives it.
TEST_F(Replay, TheRunEndsASecondAfterTheCapturesAreThrough) {
  const char* const kAnswer =
      "  100 COM2 TX 05  |.|\n"
      "  101 COM2 RX 10 30  |.0|\n";
  // Its first run at once, the second half a second later.
  const char* const kOwnRuns =
      "  500 COM2 RX 41  |A|\n"
      " 1000 COM2 RX 42  |B|\n";
  struct Case {
    const char* name;
    bool keys_driven;
    const char* second;   // the other capture beside kOwnRuns; null: none
    std::int64_t end_at;  // when at_wait() says 0; -1: never in this test
  };
  const Case cases[] = {
      {"alone", false, nullptr, 10'500 + ReplaysThrough::kEndAfterMs},
      {"beside one waiting for the station", false, kAnswer, 10'500 + ReplaysThrough::kEndAfterMs},
      {"a plan makes the requests", true, kAnswer, -1},
  };
  for (const Case& c : cases) {
    now_ = 10'000;
    auto own = open(kOwnRuns);
    auto other = c.second ? open(c.second) : nullptr;
    ASSERT_TRUE(own);
    std::vector<const ReplayLine*> lines{own.get()};
    if (other) lines.push_back(other.get());
    ReplaysThrough through(lines, c.keys_driven);

    at(*own, 10'000);
    EXPECT_EQ(through.at_wait(10'000), -1) << c.name << ": a run to come";
    at(*own, 10'500);
    ASSERT_TRUE(own->finished()) << c.name;
    if (c.end_at < 0) {
      EXPECT_EQ(through.at_wait(10'500), -1) << c.name;
      EXPECT_EQ(through.at_wait(90'000), -1) << c.name;
      continue;
    }
    EXPECT_EQ(through.at_wait(10'500), c.end_at - 10'500) << c.name;
    EXPECT_EQ(through.at_wait(10'900), c.end_at - 10'900) << c.name << ": counted from the first";
    EXPECT_EQ(through.at_wait(c.end_at), 0) << c.name;
    EXPECT_EQ(through.at_wait(c.end_at + 50), 0) << c.name << ": late, still now";
  }
}

// Through, then not again (the station's request let an answer come): the
// second counts afresh.
TEST_F(Replay, TheSecondCountsFromTheLastTimeAllWereThrough) {
  auto line = open(
      "  100 COM2 TX 05  |.|\n"
      "  101 COM2 RX 10 30  |.0|\n");
  ASSERT_TRUE(line);
  ReplaysThrough through({line.get()}, false);
  at(*line, 10'000);
  EXPECT_EQ(through.at_wait(10'000), ReplaysThrough::kEndAfterMs) << "waiting for the station";
  now_ = 10'400;
  line->transmit(0x05);
  EXPECT_EQ(through.at_wait(10'400), -1) << "its answer is to come";
  at(*line, 10'401);
  EXPECT_EQ(through.at_wait(10'401), ReplaysThrough::kEndAfterMs);
  EXPECT_EQ(ReplaysThrough({}, false).at_wait(10'000), -1) << "no capture, no end";
}

TEST_F(Replay, OnlyThePortsOwnRunsWhereTheCaptureHasSeveral) {
  const std::string two =
      "  100 COM1 RX 31  |1|\n"
      "  100 COM2 RX 32  |2|\n"
      "  100 COM1 RX 33  |3|\n";
  struct Case {
    const char* label;
    const char* arrives;
  };
  for (const Case& c : {Case{"COM1", "13"}, Case{"COM2", "2"}, Case{"COM4", "123"}}) {
    auto line = open(two, c.label);
    ASSERT_TRUE(line);
    EXPECT_EQ(at(*line, 10'000), c.arrives) << c.label;
  }
}

TEST_F(Replay, TheSimulatorsCaptureIsTakenAtTheDevicesEnd) {
  // No port: what it sent arrives, what it received is the station's part.
  auto line = open(
      "  100 TX 05  |.|\n"
      "  101 RX 10 30  |.0|\n"
      "  102 TX 41  |A|\n");
  ASSERT_TRUE(line);
  EXPECT_EQ(at(*line, 10'000), "\x05");
  EXPECT_TRUE(line->waiting_for_station());
  now_ = 10'000;
  line->transmit(0x10);
  line->transmit(0x30);
  EXPECT_EQ(at(*line, 10'001), "A");
  EXPECT_TRUE(line->finished());
}

TEST_F(Replay, AFileThatIsNotACaptureIsRefused) {
  std::string error;
  EXPECT_FALSE(ReplayLine::open(dir_ / "missing.txt", "COM2", error));
  EXPECT_EQ(error, "cannot read the capture: No such file or directory");
  const std::string path = dir_ / "journal.txt";
  std::ofstream(path) << "       1  COM2  port             9600 baud 8N2\n";
  EXPECT_FALSE(ReplayLine::open(path, "COM2", error));
  EXPECT_EQ(error.rfind("line 1 is not a run of a capture", 0), 0u) << error;
}

// Times as far apart as a file can write them: each gap counts at most
// 2^40 ms (decades), and the clock's end is never passed.
TEST_F(Replay, GapsBeyondAnyCaptureAreCut) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += i % 2 ? "999999999999999999 COM2 RX 41\n" : "0 COM2 RX 42\n";
  auto line = open(text);
  ASSERT_TRUE(line);
  constexpr std::int64_t kGap = std::int64_t{1} << 40;
  std::int64_t t = now_;
  std::string got;
  for (int i = 0; i < 20; ++i) {
    int next = 0;
    if (i % 2) {
      EXPECT_EQ(at(*line, t + kGap - 1, &next), "") << i;
      EXPECT_EQ(next, 1);
      t += kGap;
    }
    got += at(*line, t);
  }
  EXPECT_EQ(got, "BABABABABABABABABABA");
  EXPECT_TRUE(line->finished());
}

// Only a regular file is played; what would never end (a device, a FIFO
// nobody writes) or holds no capture (a directory) is refused at once.
TEST_F(Replay, WhatIsNotARegularFileIsRefused) {
  const std::string fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* error;
  };
  const Case cases[] = {
      {"/dev/zero", "cannot read the capture: not a regular file"},
      {"/dev/full", "cannot read the capture: not a regular file"},
      {fifo, "cannot read the capture: not a regular file"},
      {dir_.path(), "cannot read the capture: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto opening = std::async(std::launch::async, [&c] {
      std::string error;
      const bool opened = ReplayLine::open(c.path, "COM2", error) != nullptr;
      return std::pair(opened, error);
    });
    if (opening.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) {
      ADD_FAILURE() << "blocked in open";
      // A writer for a moment lets a reader blocked on the FIFO go on.
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    const auto [opened, error] = opening.get();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, c.error);
  }
}

// The capture is read as it is played: opening a large one costs a buffer,
// not a multiple of the file.
TEST_F(Replay, ALargeCaptureIsNotHeldInMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator does not report its use";
  constexpr int kRuns = 100'000;
  std::string text;
  for (int i = 0; i < kRuns; ++i) text += std::to_string(i) + " COM2 RX 41  |A|\n";
  const auto before = ::mallinfo2().uordblks;
  auto line = open(text);
  ASSERT_TRUE(line);
  text = {};
  const auto held = ::mallinfo2().uordblks - before;
  EXPECT_LT(held, 256u * 1024) << "bytes held for a file of " << kRuns << " runs";
  // And all of it is played.
  std::size_t got = 0;
  for (std::int64_t t = now_; !line->finished(); t += 1000) got += at(*line, t).size();
  EXPECT_EQ(got, static_cast<std::size_t>(kRuns));
}

}  // namespace
}  // namespace lines
