// Headless station with the screen, the four windows and COM2 open as at
// program start, screen read-back per window, and a scripted line peer:
// "when the station has sent these bytes, answer with those".
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "console/windows.h"
#include "platform/machine.h"
#include "platform/testing/headless.h"
#include "serial/lsv2.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "tests/support/bytes.h"
#include "tests/support/peer_script.h"

namespace linetest {

using linebytes::block, linebytes::show, linebytes::xor_check;
using linebytes::ENQ, linebytes::STX, linebytes::ETX, linebytes::EOT, linebytes::DLE,
    linebytes::NAK;
using linebytes::kAck0, linebytes::kAck1, linebytes::kEnq, linebytes::kNak, linebytes::kEot;
using linebytes::Step;

// The scripted peer on an in-process line. The whole transcript is kept in
// the peer; compare it with expected().
class Script {
 public:
  Script(platform::testing::Headless& hl, std::vector<Step> steps, int com = 2)
      : peer_(hl.peer(com)),
        script_(
            std::move(steps), [this](const std::string& a) { peer_.send(a); },
            [&hl](int key) { hl.key(key); }) {
    peer_.on_byte = [this](std::uint8_t b) { script_.heard(static_cast<char>(b)); };
  }
  ~Script() { peer_.on_byte = nullptr; }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  std::string expected() const { return script_.expected(); }
  std::string sent() const { return peer_.sent_text(); }
  bool finished() const { return script_.finished(); }

 private:
  platform::testing::TestPeer& peer_;
  linebytes::PeerScript script_;
};

class Line : public ::testing::Test {
 protected:
  void SetUp() override {
    console::reset_keys();
    serial::reset_link();
    console::open_screen();
    serial::chsio(serial::baud, 2);
  }
  void TearDown() override {
    hl.peer(2).on_byte = nullptr;
    serial::drop_sio();
    serial::comact = 0;
  }

  platform::testing::TestPeer& peer() { return hl.peer(2); }

  // Characters of window nr, from its column x, line y (window-relative).
  std::string wtext(int nr, int x, int y, int n) const {
    const console::WINCOL& w = console::wind[nr];
    return hl.text(w.l + x - 1, w.t + y - 1, w.l + x - 1 + n - 1, w.t + y - 1);
  }
  // Line y of window nr without its trailing blanks.
  std::string wline(int nr, int y) const {
    const console::WINCOL& w = console::wind[nr];
    std::string s = hl.text(w.l, w.t + y - 1, w.r, w.t + y - 1);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  int wfg(int nr, int x, int y) const {
    return hl.fg(console::wind[nr].l + x - 1, console::wind[nr].t + y - 1);
  }
  int wbg(int nr, int x, int y) const {
    return hl.bg(console::wind[nr].l + x - 1, console::wind[nr].t + y - 1);
  }
  bool window_blank(int nr) const {
    for (int y = 1; y <= console::wind[nr].b - console::wind[nr].t + 1; ++y) {
      if (!wline(nr, y).empty()) return false;
    }
    return true;
  }
  // Text colours of n cells of window nr from (x, y), as a string of hex digits.
  std::string wcolours(int nr, int x, int y, int n) const {
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back("0123456789ABCDEF"[wfg(nr, x + i, y)]);
    return out;
  }
  // Let the machine take what the peer has sent into the ring.
  void deliver() { platform::pump(); }

  platform::testing::Headless hl;
};

}  // namespace linetest
