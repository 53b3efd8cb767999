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

#include "app/main.h"
#include "platform/host/headless.h"
#include "platform/machine.h"
#include "serial/lsv2.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "ui/fkey.h"
#include "ui/screen.h"

namespace linetest {

inline constexpr char ENQ = 0x05, STX = 0x02, ETX = 0x03, EOT = 0x04, DLE = 0x10, NAK = 0x15;
inline const std::string kAck0 = {DLE, '0'};
inline const std::string kAck1 = {DLE, '1'};
inline const std::string kEnq(1, ENQ), kNak(1, NAK), kEot(1, EOT);

inline std::string block(const std::string& text) {
  std::uint8_t bcc = ETX;
  for (char c : text) bcc ^= static_cast<std::uint8_t>(c);
  return STX + text + ETX + static_cast<char>(bcc);
}

// Line bytes readable in a failure message: control and high bytes as <hh>.
inline std::string show(const std::string& s) {
  std::string out;
  char buf[8];
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(c);
    } else {
      std::snprintf(buf, sizeof buf, "<%02X>", b);
      out += buf;
    }
  }
  return out;
}

struct Step {
  std::string expect;  // what the station sends next
  std::string answer;  // what the peer sends back at once
  int key = 0;         // or: a key pressed instead
};

// Answers each step once the station has sent exactly its bytes. The whole
// transcript is kept in the peer; compare it with expected().
class Script {
 public:
  Script(platform::host::Headless& hl, std::vector<Step> steps, int com = 2)
      : hl_(hl), peer_(hl.peer(com)), steps_(std::move(steps)) {
    peer_.on_byte = [this](std::uint8_t b) { byte(b); };
  }
  ~Script() { peer_.on_byte = nullptr; }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  std::string expected() const {
    std::string all;
    for (const Step& s : steps_) all += s.expect;
    return all;
  }
  std::string sent() const { return peer_.sent_text(); }
  bool finished() const { return next_ == steps_.size(); }

 private:
  void byte(std::uint8_t b) {
    got_.push_back(static_cast<char>(b));
    if (next_ < steps_.size() && got_ == steps_[next_].expect) {
      const Step& s = steps_[next_++];
      got_.clear();
      if (s.key != 0) hl_.key(s.key);
      if (!s.answer.empty()) peer_.send(s.answer);
    }
  }

  platform::host::Headless& hl_;
  platform::host::TestPeer& peer_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::string got_;
};

class Line : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ungetflag = 0;
    ui::ungetwert = 0;
    app::open_screen();
    serial::comact = 0;
    serial::chsio(9600, 2);
    serial::protokoll = 0;
    serial::chkflg = 0;
    serial::rx = 0;
    serial::tx = 0;
  }
  void TearDown() override {
    hl.peer(2).on_byte = nullptr;
    serial::drop_sio();
    serial::comact = 0;
  }

  platform::host::TestPeer& peer() { return hl.peer(2); }

  // Characters of window nr, from its column x, line y (window-relative).
  std::string wtext(int nr, int x, int y, int n) const {
    const ui::WINCOL& w = ui::wind[nr];
    return hl.text(w.l + x - 1, w.t + y - 1, w.l + x - 1 + n - 1, w.t + y - 1);
  }
  // Line y of window nr without its trailing blanks.
  std::string wline(int nr, int y) const {
    const ui::WINCOL& w = ui::wind[nr];
    std::string s = hl.text(w.l, w.t + y - 1, w.r, w.t + y - 1);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  int wfg(int nr, int x, int y) const {
    return hl.fg(ui::wind[nr].l + x - 1, ui::wind[nr].t + y - 1);
  }
  int wbg(int nr, int x, int y) const {
    return hl.bg(ui::wind[nr].l + x - 1, ui::wind[nr].t + y - 1);
  }
  bool window_blank(int nr) const {
    for (int y = 1; y <= ui::wind[nr].b - ui::wind[nr].t + 1; ++y) {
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

  platform::host::Headless hl;
};

}  // namespace linetest
