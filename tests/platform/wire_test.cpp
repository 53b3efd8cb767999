// Paced lines: a UART receives at most one character per character time of
// its divisor and format, and its transmitter is busy one character time
// per byte, on the headless machine's wire clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/conio.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/testing/headless.h"

namespace {

using namespace platform;
using platform::testing::Headless;

constexpr std::uint16_t kCom2 = 0x2F8;
constexpr int kLsr = 5;

// What the receive handler saw: each byte, the wire time it came at, and
// how many bytes the line still held then.
struct Arrival {
  std::uint8_t byte;
  std::int64_t at;
  std::size_t left_on_line;
};
std::vector<Arrival> g_arrivals;

void timed_reader() {
  const std::uint8_t b = inportb(kCom2);
  // The streaming case puts a line of its own on COM2, not a test peer.
  const auto* peer = dynamic_cast<const platform::testing::TestPeer*>(platform::line(2));
  g_arrivals.push_back({b, wire_time(), peer ? peer->pending() : 0});
  outportb(0x20, 0x20);
}

class Wire : public ::testing::Test {
 protected:
  void SetUp() override {
    g_arrivals.clear();
    h.pace_lines();
  }

  // The peer floods n characters; each is put on the screen as it arrives.
  void show_flood(std::size_t n) {
    h.peer(2).send(std::string(n, 'x'));
    std::size_t shown = 0;
    while (shown < n) {
      (void)kbhit();
      for (; shown < g_arrivals.size(); ++shown) putch(g_arrivals[shown].byte);
    }
  }

  void open(std::uint16_t divisor, std::uint8_t lcr) {
    setvect(0x0B, timed_reader);
    outportb(0x21, inportb(0x21) & 0xF7);
    outportb(kCom2 + 3, 0x80);
    outport(kCom2, divisor);
    outportb(kCom2 + 3, lcr);
    outportb(kCom2 + 1, 0x01);
    outportb(kCom2 + 4, 0x0B);
  }
  // Polls the keyboard, as a program does while its ring is empty, until n
  // bytes came; with nothing more due the idle hook (none) ends it.
  void receive(std::size_t n) {
    while (g_arrivals.size() < n) (void)kbhit();
  }
  // The program waits with the line quiet for `ns`.
  void quiet(std::int64_t ns) {
    bool waited = false;
    h.on_idle = [&] {
      if (!waited) h.advance_line_clock(ns);
      waited = true;
      return true;
    };
    (void)kbhit();
    (void)kbhit();
    h.on_idle = nullptr;
    ASSERT_TRUE(waited) << "the program did not wait";
  }
  // Polls the line status until the holding register is empty, as the
  // program's sender does.
  void send(std::uint8_t b) {
    while (!(inportb(kCom2 + kLsr) & 0x20)) {
    }
    outportb(kCom2, b);
  }

  Headless h;
};

struct PaceCase {
  const char* name;
  std::uint16_t divisor;
  std::uint8_t lcr;
  std::int64_t char_ns;  // start, data, parity and stop bits at 115200 / divisor
};

class ReceivePace : public Wire, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(ReceivePace, BackToBackBytesOneCharacterTimeApartTheRestWaitOnTheLine) {
  open(GetParam().divisor, GetParam().lcr);
  const std::int64_t t0 = wire_time();
  h.peer(2).send("ABCDEF");
  receive(6);
  ASSERT_EQ(g_arrivals.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(g_arrivals[i].byte, "ABCDEF"[i]);
    // The first after a quiet line at once, then the line's cadence.
    EXPECT_EQ(g_arrivals[i].at - t0, static_cast<std::int64_t>(i) * GetParam().char_ns)
        << "byte " << i;
    EXPECT_EQ(g_arrivals[i].left_on_line, 5 - i) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReceivePace,
    ::testing::Values(PaceCase{"d12_8N2", 12, 0x07, 1145833},  // 11 bits at 9600
                      PaceCase{"d1_8N2", 1, 0x07, 95486},      // 115200
                      PaceCase{"d12_8N1", 12, 0x03, 1041666},
                      PaceCase{"d384_7E1", 384, 0x1A, 33333333},  // 10 bits at 300
                      PaceCase{"d96_5N2", 96, 0x04, 6250000},     // 1.5 stop bits
                      PaceCase{"d0_8N1", 0, 0x03, 5688888888}),   // 0 is 65536
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wire, ByteAfterAQuietLineIsTakenAtOnce) {
  open(12, 0x07);
  h.peer(2).send("a");
  receive(1);
  quiet(5'000'000);  // four character times and more
  const std::int64_t sent_at = h.line_clock();
  h.peer(2).send("b");
  receive(2);
  EXPECT_EQ(g_arrivals[1].at, sent_at);
  // Sent half a character time after: it comes when the line lets it.
  quiet(500'000);
  h.peer(2).send("c");
  receive(3);
  EXPECT_EQ(g_arrivals[2].at, sent_at + 1145833);
}

TEST_F(Wire, TransmitterIsBusyOneCharacterTimePerByte) {
  open(12, 0x07);
  const std::int64_t t0 = wire_time();
  outportb(kCom2, 'A');
  EXPECT_EQ(inportb(kCom2 + kLsr) & 0x60, 0x20) << "the shift register took it: THR empty";
  outportb(kCom2, 'B');
  EXPECT_EQ(inportb(kCom2 + kLsr) & 0x60, 0x00) << "B waits in the holding register";
  EXPECT_EQ(h.peer(2).sent_text(), "AB") << "handed to the line at once";
  // Polling the busy transmitter lets the time pass until it is free.
  EXPECT_EQ(inportb(kCom2 + kLsr) & 0x60, 0x20);
  EXPECT_EQ(wire_time() - t0, 1145833);
  EXPECT_EQ(h.line_clock(), wire_time()) << "the clock ran as far as needed";
  while (!(inportb(kCom2 + kLsr) & 0x40)) {
  }
  EXPECT_EQ(wire_time() - t0, 2 * 1145833) << "B is out";

  // Ten bytes as the program sends them: the tenth is written when the
  // ninth goes into the shift register, eight character times after the
  // first; it follows one later and is out one after that.
  const std::int64_t t1 = wire_time();
  for (char c : std::string("0123456789")) send(static_cast<std::uint8_t>(c));
  EXPECT_EQ(wire_time() - t1, 8 * 1145833);
  while (!(inportb(kCom2 + kLsr) & 0x40)) {
  }
  EXPECT_EQ(wire_time() - t1, 10 * 1145833);
  EXPECT_EQ(h.peer(2).sent_text(), "AB0123456789");
}

TEST_F(Wire, ShutdownIsNotHeldUpByASlowTransmitter) {
  open(0, 0x07);  // divisor 65536: over six seconds a character
  const std::int64_t t0 = h.line_clock();
  request_shutdown();
  for (char c : std::string("xyz")) send(static_cast<std::uint8_t>(c));
  EXPECT_EQ(h.peer(2).sent_text(), "xyz");
  EXPECT_EQ(h.line_clock(), t0) << "no waiting on the way out";
}

TEST_F(Wire, KeysAndShutdownGetTheirTurnDuringAFlood) {
  open(1, 0x07);
  h.peer(2).send(std::string(100000, 'x'));
  // A key when 50 ms of the flood have passed.
  const std::int64_t key_at = h.line_clock() + 50'000'000;
  bool pressed = false;
  h.on_pass = [&] {
    if (!pressed && h.line_clock() >= key_at) {
      h.key('k');
      pressed = true;
    }
  };
  while (!kbhit()) {
  }
  EXPECT_EQ(getch(), 'k');
  const std::int64_t seen = static_cast<std::int64_t>(g_arrivals.size()) * 95486;
  EXPECT_LT(seen, 50'000'000 + 17'000'000) << "within a frame's lag of the key";

  h.on_pass = [&] { request_shutdown(); };
  EXPECT_THROW(
      {
        while (!kbhit()) {
        }
      },
      Shutdown);
  EXPECT_GT(h.peer(2).pending(), 90000u) << "the flood is still on the line";
}

// A block read whole (1000 characters, 95 ms on the line) with nothing to
// show: with keys that end a wait the machine sleeps to its end; with keys
// it can only poll it looks at them once a lag (16 ms) on the way.
class Keys : public KeySource {
 public:
  explicit Keys(int fd) : fd_(fd) {}
  int wait_fd() const override { return fd_; }
  bool next_key(int&) override { return false; }

 private:
  int fd_;
};

struct BlockCase {
  const char* name;
  int key_fd;
  int most_waits, least_waits;
};

class BlockWaits : public Wire, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockWaits, FollowWhetherAKeyEndsAWait) {
  Keys keys(GetParam().key_fd);
  set_key_source(&keys);
  open(1, 0x07);
  int waits = 0;
  h.on_pass = [&] { ++waits; };
  h.peer(2).send(std::string(1000, 'x'));
  receive(1000);
  EXPECT_LE(waits, GetParam().most_waits);
  EXPECT_GE(waits, GetParam().least_waits);
  EXPECT_EQ(g_arrivals.back().at - g_arrivals.front().at, 999 * 95486) << "each byte on time";
  set_key_source(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, BlockWaits,
                         ::testing::Values(BlockCase{"that_end_waits", 97, 2, 1},
                                           BlockCase{"polled", -1, 8, 95 / 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames while bytes arrive: at most one a frame time, and what changed is
// shown before the station sleeps.
class FrameLog : public Display {
 public:
  explicit FrameLog(Headless& h) : h_(h) {}
  void present(const Video& v) override {
    at.push_back(h_.line_clock());
    shown = v.generation;
  }
  std::vector<std::int64_t> at;
  std::uint64_t shown = 0;

  // During a flood of `flood_ms` the frames came at least `frame_ms` apart,
  // and no fewer than that allows.
  void expect_spaced(std::int64_t frame_ms, std::int64_t flood_ms) const {
    ASSERT_GE(at.size(), 2u);
    for (std::size_t i = 1; i < at.size(); ++i) {
      EXPECT_GE(at[i] - at[i - 1], frame_ms * 1'000'000) << "frame " << i;
    }
    EXPECT_GE(static_cast<std::int64_t>(at.size()), flood_ms / frame_ms - 1) << "and no fewer";
  }

 private:
  Headless& h_;
};

TEST_F(Wire, BusyStationPresentsOncePerFrameAndBeforeItSleeps) {
  FrameLog frames(h);
  set_display(&frames);
  open(1, 0x07);
  show_flood(2000);  // 191 ms on the line
  frames.expect_spaced(16, 191);

  // Idle now: the last change is on screen before the station sleeps.
  putch('E');
  std::vector<bool> up_to_date;
  h.on_idle = [&] {
    up_to_date.push_back(frames.shown == video().generation);
    h.advance_line_clock(20'000'000);
    return up_to_date.size() < 3;
  };
  EXPECT_THROW(
      {
        for (;;) (void)kbhit();
      },
      platform::testing::Stalled);
  ASSERT_EQ(up_to_date.size(), 3u);
  EXPECT_TRUE(up_to_date[1]) << "at the latest one frame after the change";
  EXPECT_TRUE(up_to_date[2]);
  set_display(nullptr);
}

// With keys that end a wait the machine sleeps through a block read whole:
// it is drawn at most every 40 ms then, and still drawn as it comes.
TEST_F(Wire, ABlockReadWholeIsDrawnEvery40Milliseconds) {
  Keys keys(97);
  set_key_source(&keys);
  FrameLog frames(h);
  set_display(&frames);
  open(1, 0x07);
  show_flood(4000);  // 382 ms on the line
  frames.expect_spaced(40, 382);
  set_display(nullptr);
  set_key_source(nullptr);
}

// A frame that costs a millisecond to draw. While the flood lasts the next
// frame waits up to a quarter of a second; once the line is quiet the last
// change is on screen a short frame after the last byte.
class SlowDisplay : public FrameLog {
 public:
  explicit SlowDisplay(Headless& h) : FrameLog(h), h_(h) {}
  void present(const Video& v) override {
    FrameLog::present(v);
    h_.advance_line_clock(1'000'000);
  }

 private:
  Headless& h_;
};

// Either way the machine waits for the flood: a lag at a time, or to the
// next frame with keys that end a wait.
class CostlyFrames : public Wire, public ::testing::WithParamInterface<int> {};

TEST_P(CostlyFrames, AreRareDuringAFloodAndTheLastComesWhenTheLineIsQuiet) {
  Keys keys(GetParam());
  set_key_source(&keys);
  SlowDisplay frames(h);
  set_display(&frames);
  open(1, 0x07);
  std::size_t waits = 0;
  h.on_pass = [&] { ++waits; };
  show_flood(10000);  // 955 ms on the line
  h.on_pass = nullptr;
  const std::int64_t last_byte = g_arrivals.back().at;
  ASSERT_GE(frames.at.size(), 3u) << "the flood still shows";
  for (std::size_t i = 2; i < frames.at.size(); ++i) {
    EXPECT_GE(frames.at[i] - frames.at[i - 1], 250'000'000) << "frame " << i;
  }
  // The bytes still queued keep the line busy while the machine sleeps.
  if (GetParam() >= 0) {
    EXPECT_LE(waits, frames.at.size() + 2) << "a wait per frame";
  }

  std::int64_t up_to_date_at = -1;
  h.on_idle = [&] {
    if (frames.shown == video().generation) {
      up_to_date_at = h.line_clock();
      return false;
    }
    h.advance_line_clock(1'000'000);
    return true;
  };
  EXPECT_THROW(
      {
        for (;;) (void)kbhit();
      },
      platform::testing::Stalled);
  ASSERT_GE(up_to_date_at, 0);
  EXPECT_LE(up_to_date_at - last_byte, 16'000'000 + 2'000'000) << "a short frame after the line";
  set_display(nullptr);
  set_key_source(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, CostlyFrames, ::testing::Values(-1, 97), [](const auto& info) {
  return std::string(info.param < 0 ? "polled" : "that_end_waits");
});

// A line with a descriptor whose peer writes `piece` characters at once
// every `every_ns` until `until`: each top-up, and each fill after a wait
// that saw the descriptor ready, brings what it wrote since.
class StreamLine : public LineBackend {
 public:
  static constexpr int kFd = 99;  // the headless idler polls nothing
  StreamLine(Headless& h, std::int64_t every_ns, std::int64_t until, std::size_t piece = 1)
      : h_(h), piece_(piece), every_ns_(every_ns), until_(until), next_(every_ns) {}
  int wait_fd() const override { return kFd; }
  std::size_t queued() const override { return queue_.size() - pos_; }
  bool receive(std::uint8_t& b) override {
    if (pos_ == queue_.size()) return false;
    b = static_cast<std::uint8_t>(queue_[pos_++]);
    return true;
  }
  void transmit(std::uint8_t) override {}
  void fill() override { top_up(); }
  void top_up() override {
    for (; readable(); next_ += every_ns_) queue_.append(piece_, 's');
  }
  // Written but not yet read: the descriptor is readable.
  bool readable() const { return next_ <= std::min(h_.line_clock(), until_); }
  std::int64_t next_write() const { return next_; }

 private:
  Headless& h_;
  std::size_t piece_;
  std::int64_t every_ns_, until_;
  std::int64_t next_;
  std::string queue_;
  std::size_t pos_ = 0;
};

// A peer that keeps up with the line is read on the way, and the station
// wakes once per lag (a frame), not once per piece it happened to read. A
// slower one is not: no wait lasts a whole lag, so nothing it sends is held
// back for one.
struct StreamCase {
  const char* name;
  std::int64_t write_ns;       // the peer's pace
  std::int64_t empty_wait_ns;  // a wait with the queue empty: what the peer wrote meanwhile
  bool streams;
};

class StreamingPeer : public Wire, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamingPeer, IsReadOnTheWayWhenItKeepsUpWithTheLine) {
  constexpr std::int64_t kUntil = 300'000'000, kLag = 16'000'000;
  attach_line(2, std::make_unique<StreamLine>(h, GetParam().write_ns, kUntil));
  auto& line = static_cast<StreamLine&>(*platform::line(2));
  open(1, 0x07);
  std::int64_t last_event = h.line_clock(), longest = 0;
  int passes = 0;
  h.on_pass = [&] {
    ++passes;
    longest = std::max(longest, h.line_clock() - last_event);
    last_event = h.line_clock();
  };
  h.on_idle = [&] {
    if (h.line_clock() >= kUntil) return false;
    h.advance_line_clock(GetParam().empty_wait_ns);
    last_event = h.line_clock();
    line.top_up();
    return true;
  };
  EXPECT_THROW(
      {
        for (;;) (void)kbhit();
      },
      platform::testing::Stalled);
  EXPECT_EQ(g_arrivals.size(), static_cast<std::size_t>(kUntil / GetParam().write_ns));
  if (GetParam().streams) {
    EXPECT_LE(passes, kUntil / kLag + 4) << "a wake-up per lag";
  } else {
    EXPECT_LT(longest, kLag) << "no wait as long as a lag";
  }
}

INSTANTIATE_TEST_SUITE_P(Pace, StreamingPeer,
                         ::testing::Values(StreamCase{"line_rate", 95486, 1'000'000, true},
                                           StreamCase{"quarter_rate", 4 * 95486, 20'000'000,
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A peer that writes `piece` characters at once every `every_ns`, at the
// line's rate or below; with `answered` the station sends a byte back for
// each piece, as on a line whose peer waits for answers.
struct PieceCase {
  const char* name;
  std::size_t piece;
  std::int64_t every_ns;
  bool answered;
  bool streams;  // the line is then read after each lag, not watched
};

class PiecesOnTheLine : public Wire, public ::testing::WithParamInterface<PieceCase> {};

// A peer that writes its stream a few characters at a time is read after
// each lag rather than watched, so that it does not wake the machine for
// every piece; a slower peer, or one that is answered, is watched and has
// each piece seen as soon as it is written. Every byte arrives either way.
TEST_P(PiecesOnTheLine, AreReadAfterALagOnlyWhileTheyStream) {
  constexpr std::int64_t kUntil = 300'000'000, kLag = 16'000'000;
  const PieceCase& c = GetParam();
  attach_line(2, std::make_unique<StreamLine>(h, c.every_ns, kUntil, c.piece));
  auto& line = static_cast<StreamLine&>(*platform::line(2));
  open(1, 0x07);
  std::int64_t latest = 0;  // how long after it was written a piece was seen
  int unwatched = 0;        // waits with the line's queue empty that did not watch it
  h.on_idle_watching = [&](WaitSet& set, std::int64_t timeout) {
    if (h.line_clock() >= kUntil && !line.readable()) return false;
    bool watched = false;
    for (int k = 0; k < set.count; ++k) watched |= set.fd[k] == StreamLine::kFd;
    if (!watched) {
      ++unwatched;
      // Not watched: only the wait's own limit ends it.
      EXPECT_GE(timeout, 0) << "a line that is not watched is read after a limit";
      EXPECT_LE(timeout, kLag);
      h.advance_line_clock(timeout < 0 ? kLag : timeout);
      return true;
    }
    const std::int64_t wake =
        timeout < 0 ? line.next_write() : std::min(line.next_write(), h.line_clock() + timeout);
    if (wake > h.line_clock()) h.advance_line_clock(wake - h.line_clock());
    if (line.readable()) {
      latest = std::max(latest, h.line_clock() - line.next_write());
      for (int k = 0; k < set.count; ++k) set.ready[k] = set.fd[k] == StreamLine::kFd;
    }
    return true;
  };
  std::size_t seen = 0;
  EXPECT_THROW(
      {
        for (;;) {
          (void)kbhit();
          for (; seen < g_arrivals.size(); ++seen) {
            if (c.answered && seen % c.piece == c.piece - 1) send('a');
          }
        }
      },
      platform::testing::Stalled);
  h.on_idle_watching = nullptr;
  const std::int64_t pieces = kUntil / c.every_ns;
  EXPECT_EQ(g_arrivals.size(), static_cast<std::size_t>(pieces) * c.piece) << "every byte";
  if (c.streams) {
    EXPECT_GT(unwatched, 0) << "read after a lag";
  } else {
    EXPECT_EQ(unwatched, 0);
    EXPECT_EQ(latest, 0) << "each piece seen as it is written";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pace, PiecesOnTheLine,
    ::testing::Values(PieceCase{"above_half_rate_in_pieces", 10, 14 * 95486, false, true},
                      PieceCase{"half_rate_answered", 10, 20 * 95486, true, false},
                      PieceCase{"quarter_rate", 10, 40 * 95486, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
