// Test station for the menu tests: a headless machine with the screen, the
// four windows and COM2 set up as at program start, scripted runs of the
// main loop, and peers that speak LSV2 blocks.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main.h"
#include "app/menu_table.h"
#include "app/menue.h"
#include "console/keys.h"
#include "console/windows.h"
#include "platform/testing/headless.h"
#include "serial/uart.h"
#include "tests/support/line.h"
#include "tests/support/menu_screen.h"
#include "ui/menu.h"

namespace stationtest {

inline constexpr int kEnter = console::kKeyEnter, kEsc = console::kKeyEsc, kTab = console::kKeyTab;
inline constexpr int kHome = console::kKeyHome, kUp = console::kKeyUp, kPgUp = console::kKeyPgUp,
                     kLeft = console::kKeyLeft, kRight = console::kKeyRight,
                     kEnd = console::kKeyEnd, kDown = console::kKeyDown, kPgDn = console::kKeyPgDn,
                     kAlt1 = console::kKeyAlt1;

using linetest::block;
using menuscreen::kMenuCol, menuscreen::kMenuRow, menuscreen::kMenuWidth;

// The other side of LSV2 exchanges: acknowledges every block the station
// sends, and can call the station with blocks of its own.
class Lsv2Peer {
 public:
  explicit Lsv2Peer(platform::testing::TestPeer& p) : peer_(p) {
    peer_.on_byte = [this](std::uint8_t b) { byte(b); };
  }
  ~Lsv2Peer() { peer_.on_byte = nullptr; }
  Lsv2Peer(const Lsv2Peer&) = delete;
  Lsv2Peer& operator=(const Lsv2Peer&) = delete;

  // Starts an exchange: ENQ now, the block after the station's DLE '0'.
  void call(std::string text) {
    outgoing_ = std::move(text);
    peer_.send({0x05});
  }
  // Texts of the blocks received from the station, acknowledged or refused.
  const std::vector<std::string>& received() const { return received_; }
  bool answer = true;  // acknowledge the station's bids and blocks
  // A block for which this returns false is refused with NAK.
  std::function<bool(const std::string&)> accept;

 private:
  void byte(std::uint8_t b) {
    const int prev = last_;
    last_ = b;
    if (in_block_) {
      if (after_etx_) {  // the check character
        in_block_ = after_etx_ = false;
        received_.push_back(text_);
        if (accept && !accept(text_))
          peer_.send({0x15});
        else if (answer)
          peer_.send({0x10, '1'});
      } else if (b == 0x03) {
        after_etx_ = true;
      } else {
        text_.push_back(static_cast<char>(b));
      }
      return;
    }
    if (b == 0x05) {
      if (answer) peer_.send({0x10, '0'});
    } else if (b == 0x02) {
      in_block_ = true;
      text_.clear();
    } else if (prev == 0x10 && b == '0' && outgoing_) {
      peer_.send(block(*outgoing_));
      outgoing_.reset();
    } else if (prev == 0x10 && b == '1') {
      peer_.send({0x04});
    }
  }

  platform::testing::TestPeer& peer_;
  std::optional<std::string> outgoing_;
  std::vector<std::string> received_;
  std::string text_;
  bool in_block_ = false, after_etx_ = false;
  int last_ = -1;
};

class Station : public ::testing::Test {
 protected:
  void SetUp() override {
    app::start_values();
    console::open_screen();
    serial::chsio(serial::baud, 2);
    app::menue_init();
  }
  void TearDown() override { serial::drop_sio(); }

  std::string shown(int i) const { return menuscreen::shown(hl, i); }
  int rows_shown() const { return menuscreen::rows_shown(hl); }
  bool highlighted(int i) const { return menuscreen::highlighted(hl, i); }
  bool normal(int i) const { return menuscreen::normal(hl, i); }
  const ui::WINDEF& active() const { return ui::win[ui::awin]; }

  // A scripted run of the main loop: type the keys of a step, and when the
  // station waits for more, look at it; after the last step Esc is pressed
  // until the loop returns.
  struct Step {
    std::vector<int> keys;
    std::function<void()> look;
  };
  void run(std::vector<Step> steps) {
    std::size_t i = 0;
    auto type = [this](const std::vector<int>& ks) {
      for (int k : ks) hl.key(k);
    };
    if (!steps.empty()) type(steps[0].keys);
    hl.on_idle = [&]() {
      if (i < steps.size()) {
        if (steps[i].look) steps[i].look();
        ++i;
        if (i < steps.size())
          type(steps[i].keys);
        else
          hl.key(kEsc);
        return true;
      }
      hl.key(kEsc);
      return true;
    };
    app::menue();
    hl.on_idle = nullptr;
    EXPECT_EQ(i, steps.size()) << "the loop ended before every step was looked at";
  }

  platform::testing::Headless hl;
};

}  // namespace stationtest
