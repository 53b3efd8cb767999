#include "support.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "app/main.h"
#include "app/menu_table.h"
#include "console/keys.h"
#include "console/windows.h"
#include "platform/machine.h"
#include "serial/link.h"
#include "serial/uart.h"
#include "station/family.h"
#include "station/state.h"
#include "ui/menu.h"

namespace fuzz {
namespace {

constexpr std::uint8_t kEnq = 0x05, kStx = 0x02, kEtx = 0x03, kEot = 0x04, kDle = 0x10;
// Far more polls than any bounded input can cause between two waits.
constexpr long kMaxPollsWithoutWait = 2'000'000;

class Keys : public platform::KeySource {
 public:
  bool next_key(int& code) override {
    Machine::get().polled();
    return queue.pop(code);
  }
  Queue<int> queue;
};

class ManualClock : public platform::Clock {
 public:
  long seconds() override { return now; }
  long now = 1000;
};

class ScriptIdler : public platform::Idler {
 public:
  void idle(std::int64_t, platform::WaitSet&) override { Machine::get().step(); }
};

Keys g_keys;
ManualClock g_clock;
ScriptIdler g_idler;

// The keys that mean something somewhere, so that the fuzzer finds them.
constexpr int kKeys[] = {
    console::kKeyEnter,
    console::kKeyEsc,
    console::kKeyTab,
    console::kKeyHome,
    console::kKeyUp,
    console::kKeyPgUp,
    console::kKeyLeft,
    console::kKeyRight,
    console::kKeyEnd,
    console::kKeyDown,
    console::kKeyPgDn,
    console::kKeyAlt1,
    '+',
    '-',
    '0',
    '1',
    '2',
    '5',
    '9',
    'J',
    'j',
    'n',
};

char printable(std::uint8_t b) { return static_cast<char>(0x20 + b % 0x60); }

std::uint8_t check_character(const std::string& text) {
  std::uint8_t c = kEtx;
  for (char ch : text) c ^= static_cast<std::uint8_t>(ch);
  return c;
}

// Cells at .. at + n - 1 of the screen, counted from its first cell row by
// row: a run goes on across the end of a row, so that whole rows outside
// the windows compare at once.
struct Span {
  std::size_t at, n;
};

struct Frame {
  bool taken = false;
  platform::Video video;
};
Frame g_frame;

// The runs of cells outside a set of windows (bit i: window i), each set's
// made once: the windows never move.
const std::vector<Span>& outside(unsigned windows) {
  static std::array<std::vector<Span>, 16> spans;
  static std::array<bool, 16> made{};
  std::vector<Span>& out = spans[windows];
  if (made[windows]) return out;
  made[windows] = true;
  for (int y = 1; y <= platform::kMaxRows; ++y) {
    for (int x = 1; x <= platform::kColumns; ++x) {
      bool inside = false;
      for (unsigned i = 0; i < std::size(console::wind); ++i) {
        const console::WINCOL& w = console::wind[i];
        inside = inside || ((windows >> i & 1) && x >= w.l && x <= w.r && y >= w.t && y <= w.b);
      }
      if (inside) continue;
      const auto at = static_cast<std::size_t>((y - 1) * platform::kColumns + (x - 1));
      if (!out.empty() && out.back().at + out.back().n == at) {
        ++out.back().n;
      } else {
        out.push_back({at, 1});
      }
    }
  }
  return out;
}

const platform::Cell& cell_at(const platform::Video& v, std::size_t at) {
  return v.cells[at / platform::kColumns][at % platform::kColumns];
}

// A run of cells that differs from `before`: its first such cell is named.
void same_run(const platform::Video& now, const platform::Video& before, const Span& r) {
  static_assert(sizeof now.cells ==
                sizeof(platform::Cell) * platform::kColumns * platform::kMaxRows);
  const auto* a =
      reinterpret_cast<const unsigned char*>(&now.cells) + r.at * sizeof(platform::Cell);
  const auto* b =
      reinterpret_cast<const unsigned char*>(&before.cells) + r.at * sizeof(platform::Cell);
  if (std::memcmp(a, b, r.n * sizeof(platform::Cell)) == 0) return;
  std::size_t at = r.at;
  while (cell_at(now, at) == cell_at(before, at)) ++at;
  fail("nothing outside its windows changes",
       "written at column " + std::to_string(at % platform::kColumns + 1) + ", line " +
           std::to_string(at / platform::kColumns + 1));
}

}  // namespace

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
  std::abort();
}

std::string Input::bytes(std::size_t n) {
  std::string out;
  while (n-- > 0 && p_ != end_) out.push_back(static_cast<char>(*p_++));
  return out;
}

void Peer::reset() {
  inbox_.clear();
  sent_.clear();
  blocks_.clear();
  outgoing_.clear();
  text_.clear();
  answer = true;
  calling_ = in_block_ = after_etx_ = bid_taken_ = false;
  last_ = -1;
}

void Peer::send(const std::string& bytes) {
  for (char c : bytes) inbox_.push(static_cast<std::uint8_t>(c));
}

void Peer::call(const std::string& text) {
  outgoing_ = text;
  calling_ = true;
  inbox_.push(kEnq);
}

bool Peer::receive(std::uint8_t& byte) { return inbox_.pop(byte); }

void Peer::transmit(std::uint8_t b) {
  sent_.push_back(b);
  const int prev = last_;
  last_ = b;
  if (in_block_) {
    if (after_etx_) {
      in_block_ = after_etx_ = false;
      FUZZ_CHECK(b == check_character(text_), "block '" + text_ + "'");
      blocks_.push_back(text_);
      if (answer) send({static_cast<char>(kDle), '1'});
    } else if (b == kEtx) {
      after_etx_ = true;
    } else {
      // What a station of this kind can receive: no control characters,
      // and no more than the transmit buffer holds.
      FUZZ_CHECK(b >= 0x20 && b <= 0x7F, "byte " + std::to_string(b) + " in a block");
      text_.push_back(static_cast<char>(b));
      FUZZ_CHECK(text_.size() < static_cast<std::size_t>(station::kTbuffSize), "block too long");
    }
    return;
  }
  if (b == kEnq && answer && !calling_) {
    send({static_cast<char>(kDle), '0'});
    bid_taken_ = true;
  } else if (b == kStx && bid_taken_) {
    bid_taken_ = false;
    in_block_ = true;
    text_.clear();
  } else if (prev == kDle && b == '0' && calling_) {
    std::string block(1, static_cast<char>(kStx));
    block += outgoing_;
    block.push_back(static_cast<char>(kEtx));
    block.push_back(static_cast<char>(check_character(outgoing_)));
    send(block);
  } else if (prev == kDle && b == '1' && calling_) {
    send(std::string(1, static_cast<char>(kEot)));
    calling_ = false;
  } else if (b == kEot || b == kEnq) {
    calling_ = false;  // the station gave up or bids itself
    bid_taken_ = false;
  }
}

Machine& Machine::get() {
  static Machine machine;
  return machine;
}

Machine::Machine() {
  auto peer = std::make_unique<Peer>();
  peer_ = peer.get();
  platform::attach_line(2, std::move(peer));
  platform::set_key_source(&g_keys);
  platform::set_clock(&g_clock);
  platform::set_idler(&g_idler);
  platform::set_display(nullptr);
}

void Machine::reset(Input* in) {
  platform::reset_machine();
  peer_->reset();
  g_keys.queue.clear();
  key_at_end = false;
  end_key_pressed_ = false;
  g_clock.now = 1000;
  in_ = in;
  polls_ = 0;
}

void Machine::key(int code) { g_keys.queue.push(code); }
void Machine::advance_time(long s) { g_clock.now += s; }

void Machine::polled() {
  FUZZ_CHECK(++polls_ < kMaxPollsWithoutWait, "the station polls on and on without waiting");
}

void Machine::step() {
  polls_ = 0;
  if (g_frame.taken) check_station_state();
  if (!in_ || in_->empty()) {
    if (key_at_end && !end_key_pressed_) {
      end_key_pressed_ = true;
      key(console::kKeyEsc);
      return;
    }
    throw Done{};
  }
  Input& in = *in_;
  const std::uint8_t op = in.byte();
  switch (op % 8) {
    case 0:
    case 1:
    case 2: {
      const std::uint8_t k = in.byte();
      if (k < 200) {
        key(kKeys[k % std::size(kKeys)]);
      } else if (k < 228) {
        key(in.byte() | 1);
      } else {
        key(0x100 | in.byte());
      }
      break;
    }
    case 3:
      peer_->send(in.bytes(in.byte() % 32 + 1));
      break;
    case 4: {
      std::string text;
      for (std::size_t n = in.byte() % 80; n > 0 && !in.empty(); --n) {
        text.push_back(printable(in.byte()));
      }
      peer_->call(text);
      break;
    }
    case 5:
      advance_time(in.byte() % 4 + 1);
      break;
    case 6:
      peer_->answer = !peer_->answer;
      break;
    default: {
      // A TOLV 500 message: hex digits after its node.
      std::string text = "55";
      for (std::size_t n = in.byte() % 30; n > 0 && !in.empty(); --n) {
        text.push_back("0123456789ABCDEF"[in.byte() % 16]);
      }
      peer_->call(text);
      break;
    }
  }
}

namespace {

// The station as the program starts it: start values, screen, COM2, menu.
void start_station() {
  app::start_values();
  console::open_screen();
  serial::chsio(serial::baud, 2);
  app::menue_init();
  if (!g_frame.taken) {
    g_frame.taken = true;
    g_frame.video = platform::video();
  }
}

}  // namespace

}  // namespace fuzz

// Every target's start: its longest input as -max_len unless one is given;
// the machine made and the station started once, so that the frame to
// compare with is known.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  static std::string max_len = "-max_len=" + std::to_string(fuzz::kLongestInput);
  args.assign(*argv, *argv + *argc);
  if (std::none_of(args.begin(), args.end(),
                   [](const char* a) { return std::strncmp(a, "-max_len=", 9) == 0; })) {
    args.push_back(max_len.data());
    *argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    *argv = args.data();
  }
  fuzz::Run run;
  return 0;
}

namespace fuzz {

Run::Run(Input* script, bool start) : m_(Machine::get()) {
  m_.reset(script);
  if (start) start_station();
}

Run::~Run() {
  m_.drop_script();
  // The texts of the blocks: freed in the run that made them, so that it
  // gives back what it took.
  m_.peer().reset();
  // The menu's line stores, which a run ended in any menu leaves open.
  for (ui::WINDEF& wd : ui::win) ui::drop_lines(wd);
  ui::drop_lines(ui::TMPW);
}

void check_frame() { check_unchanged_outside(g_frame.video, {0, 1, 2, 3}); }

void check_unchanged_outside(const platform::Video& before,
                             std::initializer_list<std::int16_t> windows) {
  const platform::Video& v = platform::video();
  FUZZ_CHECK(v.rows == before.rows);
  unsigned set = 0;
  for (std::int16_t i : windows) set |= 1u << i;
  for (const Span& r : outside(set)) same_run(v, before, r);
}

void check_decoder_screen(const platform::Video& before, bool answered) {
  if (answered) {
    check_unchanged_outside(
        before, {console::kMessageWindow, console::kReceiveWindow, console::kSendWindow});
  } else {
    check_unchanged_outside(before, {console::kMessageWindow});
  }
}

void check_terminated(const char* buf, std::size_t size, const char* name) {
  FUZZ_CHECK(std::memchr(buf, '\0', size) != nullptr, name);
}

void check_station_state() {
  check_terminated(station::rbuff, sizeof station::rbuff, "rbuff");
  check_terminated(station::tbuff, sizeof station::tbuff, "tbuff");
  check_terminated(station::xtxt, sizeof station::xtxt, "xtxt");
  FUZZ_CHECK(serial::comact >= 1 && serial::comact <= 4);
  FUZZ_CHECK(serial::protokoll == serial::kProtokollUnknown ||
             serial::protokoll == serial::kProtokollLsv2 ||
             station::protokoll_family(serial::protokoll) != nullptr);
  for (std::int16_t i : serial::rxcounter) FUZZ_CHECK(i >= 0 && i <= serial::kRingLast);
  FUZZ_CHECK(ui::awin >= 0 && ui::awin < ui::kWindows);
  FUZZ_CHECK(console::awind >= 0 && console::awind <= 3);
  for (const console::WINCOL& w : console::wind) {
    FUZZ_CHECK(w.x >= 1 && w.x <= w.r - w.l + 1 && w.y >= 1 && w.y <= w.b - w.t + 1,
               "a window's cursor outside it");
  }
}

}  // namespace fuzz
