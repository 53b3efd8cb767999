// Keyboard, idle detection, presenting, shutdown and the headless harness itself.
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/conio.h"
#include "platform/cpu.h"
#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/ports.h"
#include "platform/testing/headless.h"

namespace {

using namespace platform;
using platform::testing::Headless;
using platform::testing::Stalled;

TEST(Keyboard, PlainAndExtendedKeys) {
  Headless h;
  h.key('a');
  h.key(0x148);  // Up
  h.key(0x84);   // a-umlaut in code page 437
  h.key(0x178);  // Alt+1
  h.key(27);
  const std::vector<int> expected = {'a', 0, 0x48, 0x84, 0, 0x78, 27};
  std::vector<int> got;
  while (h.keys_pending() > 0) {
    ASSERT_TRUE(kbhit());
    got.push_back(getch());
  }
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(kbhit());
}

TEST(Keyboard, KbhitStaysTrueWhileTheScanCodeIsPending) {
  Headless h;
  h.key(0x150);
  EXPECT_TRUE(kbhit());
  EXPECT_TRUE(kbhit()) << "kbhit does not consume";
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(h.keys_pending(), 1u);
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 0x50);
  EXPECT_EQ(h.keys_pending(), 0u);
}

TEST(Keyboard, GetchWaitsInTheIdlerUntilAKeyComes) {
  Headless h;
  int calls = 0;
  h.on_idle = [&] {
    if (++calls == 3) h.keys("J");
    return true;
  };
  EXPECT_EQ(getch(), 'J');
  EXPECT_EQ(h.idle_count(), 3);
}

TEST(Keyboard, GetchWithNothingScriptedStalls) {
  Headless h;
  EXPECT_THROW(getch(), Stalled);
  h.on_idle = [] { return false; };
  EXPECT_THROW(getch(), Stalled);
}

TEST(Idle, OnlyTheSecondEmptyPollInARowIdles) {
  Headless h;
  h.on_idle = [] { return true; };
  EXPECT_FALSE(kbhit());
  EXPECT_EQ(h.idle_count(), 0);
  EXPECT_FALSE(kbhit());
  EXPECT_EQ(h.idle_count(), 1);
  EXPECT_FALSE(kbhit());
  EXPECT_EQ(h.idle_count(), 2) << "still nothing happening: keeps waiting";
}

// Whatever the program does between two polls counts as activity and puts the idle off.
struct ActivityCase {
  const char* name;
  void (*act)(Headless&);
};

class IdleActivity : public ::testing::TestWithParam<ActivityCase> {};

void receive_interrupt() {
  (void)inportb(0x2F8);
  outportb(0x20, 0x20);
}

TEST_P(IdleActivity, PutsTheIdleOff) {
  Headless h;
  h.on_idle = [] { return true; };
  setvect(0x0B, receive_interrupt);
  outportb(0x21, 0xB0);
  outportb(0x2F9, 0x01);
  outportb(0x2FC, 0x08);
  EXPECT_FALSE(kbhit());
  GetParam().act(h);
  EXPECT_FALSE(kbhit());
  EXPECT_EQ(h.idle_count(), 0);
  EXPECT_FALSE(kbhit());
  EXPECT_EQ(h.idle_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, IdleActivity,
    ::testing::Values(ActivityCase{"transmit", [](Headless&) { outportb(0x2F8, 'x'); }},
                      ActivityCase{"interrupt", [](Headless& h) { h.peer(2).send("r"); }},
                      ActivityCase{"screen", [](Headless&) { putch('s'); }},
                      ActivityCase{"key",
                                   [](Headless& h) {
                                     h.key('k');
                                     (void)getch();
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Idle, WhatTheIdlerBringsIsSeenByThatPoll) {
  Headless h;
  h.on_idle = [&h] {
    h.key('z');
    return true;
  };
  EXPECT_FALSE(kbhit());
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 'z');
}

TEST(Idle, ByteFromTheIdlerIsDeliveredBeforeThePollReturns) {
  Headless h;
  static int delivered = 0;
  delivered = 0;
  setvect(0x0B, [] {
    ++delivered;
    (void)inportb(0x2F8);
    outportb(0x20, 0x20);
  });
  outportb(0x21, 0xB0);
  outportb(0x2F9, 0x01);
  outportb(0x2FC, 0x08);
  h.on_idle = [&h] {
    h.peer(2).send("b");
    return true;
  };
  (void)kbhit();
  (void)kbhit();
  EXPECT_EQ(delivered, 1);
}

class RecordingIdler : public Idler {
 public:
  void idle(std::int64_t timeout_ns, WaitSet&) override {
    timeouts.push_back(timeout_ns < 0 ? -1 : static_cast<int>(timeout_ns / 1'000'000));
  }
  std::vector<int> timeouts;  // in milliseconds
};

class TimedClock : public Clock {
 public:
  long seconds() override { return 7; }
  int ms_to_next_second() override { return ms; }
  int ms = -1;
};

class ServicedLine : public LineBackend {
 public:
  explicit ServicedLine(int ms) : ms_(ms) {}
  std::size_t queued() const override { return 0; }
  bool receive(std::uint8_t&) override { return false; }
  void transmit(std::uint8_t) override {}
  int service() override { return ms_; }

 private:
  int ms_;
};

struct TimeoutCase {
  int clock_ms;
  int line_ms[4];
  bool clock_read;  // the program looked at the clock before it waited
  int expected;
  int expected_next;  // the wait after it, the clock not read again
};

class IdleTimeout : public ::testing::TestWithParam<TimeoutCase> {};

// The clock counts only when the program waits on it: with nothing
// scheduled the wait has no timeout at all.
TEST_P(IdleTimeout, SmallestOfClockAndLines) {
  Headless h;
  RecordingIdler idler;
  TimedClock clock;
  clock.ms = GetParam().clock_ms;
  set_idler(&idler);
  set_clock(&clock);
  for (int com = 1; com <= 4; ++com) {
    attach_line(com, std::make_unique<ServicedLine>(GetParam().line_ms[com - 1]));
  }
  if (GetParam().clock_read) {
    EXPECT_EQ(seconds(), 7);
  }
  (void)kbhit();
  (void)kbhit();
  EXPECT_EQ(idler.timeouts, std::vector<int>{GetParam().expected});
  (void)kbhit();
  EXPECT_EQ(idler.timeouts.back(), GetParam().expected_next);
}

INSTANTIATE_TEST_SUITE_P(Table, IdleTimeout,
                         ::testing::Values(TimeoutCase{-1, {-1, -1, -1, -1}, true, -1, -1},
                                           TimeoutCase{400, {-1, -1, -1, -1}, true, 400, -1},
                                           TimeoutCase{400, {-1, -1, -1, -1}, false, -1, -1},
                                           TimeoutCase{400, {-1, 250, -1, 900}, true, 250, 250},
                                           TimeoutCase{100, {-1, 250, -1, 900}, true, 100, 250},
                                           TimeoutCase{400, {-1, 250, -1, 900}, false, 250, 250},
                                           TimeoutCase{-1, {-1, -1, 30, -1}, true, 30, 30},
                                           TimeoutCase{5, {0, 10, 10, 10}, true, 0, 0}));

// A line that is lost, comes back or ends in its housekeeping ends that
// wait at once: the program waiting on the line looks again. A wait on a
// line that stays as it is keeps its timeout.
TEST(Idle, ALineThatChangesInItsHousekeepingEndsTheWait) {
  class Reconnecting : public ServicedLine {
   public:
    Reconnecting() : ServicedLine(-1) {}
    int service() override {
      if (changes > 0) {
        --changes;
        platform::events::report_line(port(), "/dev/pts/9", platform::events::LineState::kBack);
      }
      return -1;
    }
    int changes = 1;
  };
  Headless h;
  RecordingIdler idler;
  set_idler(&idler);
  auto line = std::make_unique<Reconnecting>();
  Reconnecting& reconnecting = *line;
  line->set_port(3);
  attach_line(3, std::move(line));
  (void)kbhit();
  (void)kbhit();
  EXPECT_EQ(idler.timeouts, std::vector<int>{0});
  (void)kbhit();
  EXPECT_EQ(idler.timeouts.back(), -1);
  reconnecting.changes = 1;
  (void)kbhit();
  EXPECT_EQ(idler.timeouts.back(), 0);
}

TEST(Idle, NoIdlerMeansNoWait) {
  Headless h;
  set_idler(nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(kbhit());
}

class CountingDisplay : public Display {
 public:
  void present(const Video& v) override {
    ++frames;
    last_text = static_cast<char>(v.cells[0][0].ch);
  }
  int frames = 0;
  char last_text = 0;
};

TEST(Present, DrawsOnlyWhenVideoChanged) {
  Headless h;
  CountingDisplay display;
  set_display(&display);
  h.on_idle = [] { return true; };
  (void)kbhit();
  (void)kbhit();
  EXPECT_EQ(display.frames, 1) << "first frame after the display is set";
  (void)kbhit();
  (void)kbhit();
  EXPECT_EQ(display.frames, 1) << "nothing changed";
  putch('P');
  (void)kbhit();
  (void)kbhit();
  EXPECT_EQ(display.frames, 2);
  EXPECT_EQ(display.last_text, 'P');
  present();
  EXPECT_EQ(display.frames, 2);
  putch('Q');
  present();
  EXPECT_EQ(display.frames, 3);
}

TEST(Present, GetchPresentsBeforeItWaits) {
  Headless h;
  CountingDisplay display;
  set_display(&display);
  putch('G');
  h.on_idle = [&] {
    EXPECT_EQ(display.last_text, 'G');
    h.key(13);
    return true;
  };
  EXPECT_EQ(getch(), 13);
  EXPECT_EQ(display.frames, 1);
}

TEST(Shutdown, ThrownByThePollsAfterARequest) {
  Headless h;
  h.keys("ab");
  request_shutdown();
  EXPECT_THROW(kbhit(), Shutdown);
  EXPECT_THROW(getch(), Shutdown);
  EXPECT_THROW(pump(), Shutdown);
  // Cleanup code that touches the hardware still runs.
  EXPECT_NO_THROW({
    disable();
    outportb(0x2FC, 0x00);
    enable();
  });
  reset_machine();
  EXPECT_TRUE(kbhit()) << "a reset starts over";
}

TEST(Shutdown, FromASignalHandler) {
  Headless h;
  auto previous = std::signal(SIGUSR1, [](int) { request_shutdown(); });
  std::raise(SIGUSR1);
  std::signal(SIGUSR1, previous);
  EXPECT_THROW(kbhit(), Shutdown);
}

TEST(Shutdown, WaitingGetchEndsWhenTheIdlerIsInterrupted) {
  Headless h;
  h.on_idle = [] {
    request_shutdown();
    return true;
  };
  EXPECT_THROW(getch(), Shutdown);
}

TEST(Shutdown, NotThrownInsideAHandler) {
  Headless h;
  static bool threw = false;
  threw = false;
  setvect(0x0B, [] {
    request_shutdown();
    try {
      (void)kbhit();
      pump();
    } catch (const Shutdown&) {
      threw = true;
    }
    (void)inportb(0x2F8);
    outportb(0x20, 0x20);
  });
  outportb(0x21, 0xB0);
  outportb(0x2F9, 0x01);
  outportb(0x2FC, 0x08);
  h.peer(2).send("s");
  pump();
  EXPECT_THROW(kbhit(), Shutdown) << "the request is seen outside";
  EXPECT_FALSE(threw);
}

class FdLine : public LineBackend {
 public:
  explicit FdLine(int fd, std::string queued = "") : fd_(fd), queue_(std::move(queued)) {}
  int wait_fd() const override { return fd_; }
  std::size_t queued() const override { return queue_.size(); }
  bool receive(std::uint8_t& b) override {
    if (queue_.empty()) return false;
    b = static_cast<std::uint8_t>(queue_[0]);
    queue_.erase(0, 1);
    return true;
  }
  void transmit(std::uint8_t) override {}

 private:
  int fd_;
  std::string queue_;
};

class FdKeys : public KeySource {
 public:
  int wait_fd() const override { return 0; }
  bool next_key(int& code) override {
    ++polls;
    if (keys.empty()) return false;
    code = keys.back();
    keys.pop_back();
    return true;
  }
  int polls = 0;
  std::vector<int> keys;
};

TEST(Wiring, WaitFdsOfKeysAndLines) {
  Headless h;
  FdKeys keys;
  set_key_source(&keys);
  attach_line(1, std::make_unique<FdLine>(11));
  attach_line(2, nullptr);
  attach_line(4, std::make_unique<FdLine>(14));
  int fds[8] = {};
  ASSERT_EQ(wait_fds(fds, 8), 3);
  EXPECT_EQ(std::vector<int>(fds, fds + 3), (std::vector<int>{0, 11, 14}));
  EXPECT_EQ(wait_fds(fds, 2), 2) << "bounded by the caller's array";
}

// A descriptor is waited on only when what it brings can be taken: a line
// whose queue still has bytes, or whose receiver holds one nobody read (a
// port not in use), and the keys while a key waits, are left out, so that
// input waiting for them never turns the wait into a busy loop.
struct WaitSetCase {
  const char* name;
  std::string queued;  // in COM1's backend
  bool receiver_full;  // COM1's UART holds a byte (its interrupt is off)
  bool key_waiting;
  std::vector<int> fds;
};

class WaitSetRule : public ::testing::TestWithParam<WaitSetCase> {};

TEST_P(WaitSetRule, OnlyWhatCanBeTaken) {
  Headless h;
  FdKeys keys;
  set_key_source(&keys);
  const WaitSetCase& c = GetParam();
  attach_line(1, std::make_unique<FdLine>(11, c.receiver_full ? "r" + c.queued : c.queued));
  if (c.receiver_full) pump();  // unpaced: the byte moves into the UART at once
  if (c.key_waiting) {
    keys.keys.push_back('k');
    EXPECT_TRUE(kbhit());
  }
  int fds[8] = {};
  const int n = wait_fds(fds, 8);
  EXPECT_EQ(std::vector<int>(fds, fds + n), c.fds);
}

INSTANTIATE_TEST_SUITE_P(Table, WaitSetRule,
                         ::testing::Values(WaitSetCase{"nothing_queued", "", false, false, {0, 11}},
                                           WaitSetCase{"bytes_queued", "abc", false, false, {0}},
                                           WaitSetCase{"receiver_full", "", true, false, {0}},
                                           WaitSetCase{"key_waiting", "", false, true, {11}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fine clock that moves by hand, and a wait that lets it run and says
// when the keys' descriptor was readable.
class FineClock : public Clock {
 public:
  long seconds() override { return 1; }
  std::int64_t nanoseconds() override { return ns; }
  std::int64_t ns = 0;
};

class MarkingIdler : public Idler {
 public:
  explicit MarkingIdler(FineClock& clock) : clock_(clock) {}
  void idle(std::int64_t, WaitSet& set) override {
    clock_.ns += 1'000'000;
    ++waits;
    for (int i = 0; i < set.count; ++i) set.ready[i] = set.fd[i] == 0 && waits % 10 == 0;
  }
  int waits = 0;

 private:
  FineClock& clock_;
};

// With a descriptor the keys cost a system call: they are read when a wait
// saw them readable, and every 10 ms while the program is busy, never at
// every keyboard call.
TEST(Keyboard, SourceWithADescriptorIsReadWhenReadyOrNowAndThen) {
  Headless h;
  FdKeys keys;
  FineClock clock;
  MarkingIdler idler(clock);
  set_key_source(&keys);
  set_clock(&clock);
  set_idler(&idler);
  for (int i = 0; i < 1000; ++i) (void)kbhit();
  EXPECT_EQ(idler.waits, 999) << "idle: every poll after the first waits";
  EXPECT_EQ(keys.polls, 1 + 99) << "the first poll, then after each wait that saw a key";

  keys.polls = 0;
  for (int i = 0; i < 1000; ++i) {
    putch('b');  // busy: no poll finds the program idle
    clock.ns += 100'000;
    (void)kbhit();
  }
  EXPECT_EQ(idler.waits, 999) << "busy: no wait";
  EXPECT_EQ(keys.polls, 10) << "100 ms busy: once every 10 ms";

  keys.keys.push_back('q');
  clock.ns += 10'000'000;
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 'q');
}

// A wait ends at once while the keys' descriptor is readable, and a wait
// for the transmitter takes no key. A wait that saw keys leaves them out
// until the program looks for one, so that a block sent at a slow rate with
// a key typed sleeps instead of spinning; the key is still there after it.
class PollLikeIdler : public Idler {
 public:
  explicit PollLikeIdler(FineClock& clock) : clock_(clock) {}
  void idle(std::int64_t timeout, WaitSet& set) override {
    ++waits;
    for (int i = 0; i < set.count; ++i) {
      // Bounded, so that a wait loop that never sleeps ends and is counted.
      if (set.fd[i] == 0 && key_typed && waits < 1000) {
        set.ready[i] = true;
        return;
      }
    }
    if (timeout > 0) clock_.ns += timeout;
  }
  bool key_typed = false;
  int waits = 0;

 private:
  FineClock& clock_;
};

TEST(Keyboard, KeyTypedWhileABlockGoesOutAtASlowRateEndsOneWaitOnly) {
  Headless h;
  FdKeys keys;
  FineClock clock;
  PollLikeIdler idler(clock);
  set_key_source(&keys);
  set_clock(&clock);  // paced from here
  set_idler(&idler);
  constexpr std::uint16_t kCom2 = 0x2F8;
  outportb(kCom2 + 3, 0x80);
  outport(kCom2, 0);  // divisor 65536: about 5.7 s a character at 8N1
  outportb(kCom2 + 3, 0x03);
  keys.keys.push_back('k');
  idler.key_typed = true;
  for (char c : std::string("ABCD")) {
    while (!(inportb(kCom2 + 5) & 0x20)) {
    }
    outportb(kCom2, static_cast<std::uint8_t>(c));
  }
  EXPECT_EQ(h.peer(2).sent_text(), "ABCD");
  EXPECT_GT(clock.ns, 2 * 5'000'000'000LL) << "C and D waited for the transmitter";
  EXPECT_LE(idler.waits, 4) << "one wait ended by the key, then one per character";
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 'k');
}

TEST(Harness, ManualClockAndPeers) {
  Headless h;
  EXPECT_EQ(seconds(), 1000);
  EXPECT_EQ(h.time(), 1000);
  h.advance_time(2);
  EXPECT_EQ(seconds(), 1002);
  h.set_time(65535);
  EXPECT_EQ(seconds(), 65535);
  for (int com = 1; com <= 4; ++com) EXPECT_EQ(line(com), &h.peer(com));
  EXPECT_EQ(&h.peer(), &h.peer(2));
}

TEST(Harness, EachHeadlessStartsFresh) {
  {
    Headless h;
    textmode(TextMode::C4350);
    cputs("old");
    h.keys("left over");
    h.peer(2).send("x");
    outportb(0x21, 0x00);
  }
  Headless h;
  EXPECT_EQ(h.row(1), std::string(80, ' '));
  EXPECT_EQ(h.keys_pending(), 0u);
  EXPECT_EQ(h.peer(2).pending(), 0u);
  EXPECT_EQ(inportb(0x21), 0xB8);
  EXPECT_EQ(h.idle_count(), 0);
}

TEST(Harness, OneAtATime) {
  Headless h;
  EXPECT_THROW(Headless second, std::logic_error);
  EXPECT_EQ(line(2), &h.peer(2)) << "the first one is left intact";
}

TEST(Harness, ScreenReadBack) {
  Headless h;
  textattr(0x4E);
  gotoxy(79, 3);
  cputs("ab\xC4");
  EXPECT_EQ(h.text(78, 3, 80, 4), " ab\n   ");
  EXPECT_EQ(h.ch(1, 4), 0xC4);
  EXPECT_EQ(h.row(4).substr(0, 2), "\xC4 ");
  EXPECT_EQ(h.row(3).size(), 80u);
  EXPECT_EQ(h.fg(1, 4), 0x0E);
  EXPECT_EQ(h.bg(1, 4), 0x04);
  EXPECT_EQ(h.attr(1, 3), 0x07);
}

}  // namespace
