// The block protocol from the device's side, as a state machine over bytes
// and time. One exchange carries one text block in one direction: the
// caller bids with ENQ, the called side answers DLE '0', the caller sends
// STX, the text, ETX and the block check (exclusive or of the text and
// ETX), the called side acknowledges DLE '1' and the caller ends with EOT.
//
// As a caller the link bids up to six times: a bid that gets no answer is
// repeated (the station takes the first ENQ it ever sees as the choice of
// protocol and does not answer it), and so is one answered with NAK. When
// both sides bid at once the link gives way and answers the other's bid;
// its own text waits. As the called side it answers a wrong block check
// with NAK.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "sim/device.h"
#include "sim/log.h"

namespace sim::lsv2 {

inline constexpr char STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, DLE = 0x10, NAK = 0x15;
inline constexpr int kMaxBids = 6;
// Longest text taken from the other side.
inline constexpr std::size_t kMaxText = 1999;

// STX, text, ETX and the block check.
std::string block(const std::string& text);

class Link {
 public:
  class Events {
   public:
    virtual ~Events() = default;
    // A block the other side sent, acknowledged and closed.
    virtual void received(const std::string& text, Millis now) = 0;
    // A text of ours went through (acknowledged) or was given up.
    virtual void delivered(const std::string& text, bool ok, Millis now) = 0;
  };

  // Bytes for the line are appended to `out`; protocol trouble goes to `log`.
  Link(std::string& out, Events& events, Log& log, Timing timing)
      : out_(out), events_(events), log_(log), t_(timing) {}

  // Sends the text once the line is free.
  void queue(std::string text) { queue_.push_back(std::move(text)); }
  void receive(std::uint8_t byte, Millis now);
  void tick(Millis now);
  Millis deadline() const;
  // Nothing running and nothing waiting to be sent.
  bool idle() const { return state_ == State::Idle && queue_.empty(); }

 private:
  enum class State {
    Idle,
    BidSent,    // ENQ sent, waiting for DLE
    BidDle,     // DLE came, waiting for '0'
    BlockSent,  // block sent, waiting for DLE
    AckDle,     // DLE came, waiting for '1'
    RxStx,      // DLE '0' sent, waiting for STX
    RxText,     // inside the other side's text
    RxCheck,    // ETX came, waiting for the block check
    RxEot,      // block answered, waiting for EOT
  };

  void bid(Millis now);
  void answer_bid(Millis now);
  void send_block(Millis now);
  void finish_send(bool ok, const char* why, Millis now);
  void finish_receive(Millis now);
  void timeout(Millis now);
  void flush_stray();

  std::string& out_;
  Events& events_;
  Log& log_;
  Timing t_;

  State state_ = State::Idle;
  Millis deadline_ = kNever;
  Millis hold_until_ = 0;  // no bid before this
  int bids_ = 0;
  std::deque<std::string> queue_;

  std::string text_;  // the block being received
  std::uint8_t check_ = 0;
  bool check_ok_ = false;
  std::string stray_;  // bytes outside any exchange, not yet noted
  Millis stray_at_ = 0;
};

}  // namespace sim::lsv2
