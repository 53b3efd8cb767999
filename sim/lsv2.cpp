/*
 * Plays both roles of an exchange, driven by single bytes through receive and by time through
 * tick. Nothing is written to the line here: output is appended to out_ and results go to events_.
 * Sending runs through bid, send_block and finish_send; receiving runs through answer_bid, the Rx
 * states and finish_receive. The text being sent stays at the front of queue_ until finish_send
 * removes it, so a bid that gives way loses nothing. The caller must call tick by the time
 * deadline() gives, or timeouts and waiting texts are late.
 */
#include "sim/lsv2.h"

#include <algorithm>

#include "sim/text.h"

namespace sim::lsv2 {
namespace {

// Stray bytes are noted once the line has been quiet this long.
constexpr Millis kStrayQuiet = 200;
// A stream of stray bytes without a pause is noted in pieces of this many.
constexpr std::size_t kStrayMost = 1024;

}  // namespace

std::string block(const std::string& text) {
  std::string b(1, STX);
  b += text;
  b.push_back(ETX);
  // STX is left out of the check. The text "A" gives 0x41 ^ 0x03 = 0x42, so the block is 02 41 03
  // 42.
  b.push_back(static_cast<char>(xor_of(text) ^ ETX));
  return b;
}

void Link::receive(std::uint8_t byte, Millis now) {
  const char c = static_cast<char>(byte);
  switch (state_) {
    case State::Idle:
      if (c == ENQ) {
        answer_bid(now);
      } else {
        stray_.push_back(c);
        stray_at_ = now;
        if (stray_.size() >= kStrayMost) flush_stray();
      }
      break;
    case State::BidSent:
      if (c == DLE) {
        state_ = State::BidDle;
        deadline_ = now + t_.answer;
      } else if (c == ENQ) {
        // Both bid at once: the other side goes first, our text waits.
        log_.note("both sides bid at once; answering the other side first");
        answer_bid(now);
      } else if (c == NAK) {
        log_.note("bid answered NAK; bidding again");
        bid(now);
      }
      break;
    case State::BidDle:
      if (c == '0') {
        send_block(now);
      } else {
        finish_send(false, "no '0' after DLE", now);
      }
      break;
    case State::BlockSent:
      if (c == DLE) {
        state_ = State::AckDle;
        deadline_ = now + t_.answer;
      } else if (c == NAK) {
        out_.push_back(EOT);
        finish_send(false, "block answered with NAK", now);
      }
      break;
    case State::AckDle:
      if (c == '1') {
        out_.push_back(EOT);
        finish_send(true, "", now);
      } else {
        out_.push_back(EOT);
        finish_send(false, "no '1' after DLE", now);
      }
      break;
    case State::RxStx:
      if (c == STX) {
        text_.clear();
        check_ = 0;
        state_ = State::RxText;
        deadline_ = now + t_.answer;
      } else if (c == ENQ) {
        answer_bid(now);  // the bid again: our answer was lost
      } else if (c == EOT) {
        state_ = State::Idle;
      }
      break;
    case State::RxText:
      // Renewed by each byte, so it limits the gap between bytes and not the length of the block.
      deadline_ = now + t_.answer;
      if (c == ETX) {
        // ETX counts in the check, as it does in block().
        check_ ^= byte;
        state_ = State::RxCheck;
      } else if (byte < 0x20 || byte > 0x7F) {
        // No NAK is sent. In Idle the rest of the block counts as stray bytes and is noted later.
        log_.note(format("block given up: byte %02X inside the text", byte));
        state_ = State::Idle;
      } else if (text_.size() >= kMaxText) {
        // A text of exactly 1999 characters passes, because ETX is tested first; the 2000th
        // character ends it.
        log_.note(format("block given up: text longer than %zu characters", kMaxText));
        state_ = State::Idle;
      } else {
        text_.push_back(c);
        check_ ^= byte;
      }
      break;
    case State::RxCheck:
      // Kept until the exchange closes: finish_receive passes the text on only if this is true.
      check_ok_ = byte == check_;
      if (check_ok_) {
        out_ += {DLE, '1'};
      } else {
        log_.note(format("block check %02X, expected %02X: answered NAK", byte, check_));
        out_.push_back(NAK);
      }
      state_ = State::RxEot;
      deadline_ = now + t_.answer;
      break;
    case State::RxEot:
      if (c == EOT) {
        finish_receive(now);
      } else if (c == ENQ) {
        log_.note("no EOT before the next bid");
        // The finished block is passed on before the new bid is answered, since the next STX
        // clears text_.
        finish_receive(now);
        answer_bid(now);
      }
      break;
  }
}

void Link::tick(Millis now) {
  if (!stray_.empty() && now - stray_at_ >= kStrayQuiet) flush_stray();
  // Runs before the queue is looked at, because a timeout can bring the link back to Idle.
  if (state_ != State::Idle && now >= deadline_) timeout(now);
  if (state_ == State::Idle && !queue_.empty() && now >= hold_until_) {
    // Only a fresh attempt starts the count again. Repeats after a NAK or a timeout call bid
    // directly, so together they count towards kMaxBids.
    bids_ = 0;
    bid(now);
  }
}

Millis Link::deadline() const {
  Millis d = kNever;
  if (!stray_.empty()) d = stray_at_ + kStrayQuiet;
  if (state_ != State::Idle) return std::min(d, deadline_);
  if (!queue_.empty()) return std::min(d, hold_until_);
  return d;
}

void Link::bid(Millis now) {
  // The sixth bid goes out with bids_ at 5; the seventh call sends nothing and gives the text up.
  if (bids_ >= kMaxBids) {
    finish_send(false, "no answer to six bids", now);
    return;
  }
  flush_stray();
  ++bids_;
  out_.push_back(ENQ);
  state_ = State::BidSent;
  deadline_ = now + t_.answer;
}

void Link::answer_bid(Millis now) {
  flush_stray();
  out_ += {DLE, '0'};
  state_ = State::RxStx;
  deadline_ = now + t_.answer;
}

void Link::send_block(Millis now) {
  const std::string b = block(queue_.front());
  out_ += b;
  state_ = State::BlockSent;
  // The wait takes in the block's length, as the other side can answer only after the last byte
  // has arrived.
  deadline_ = now + t_.answer_after(b.size());
}

// Needs a text in queue_. A failed text is dropped, not queued again. The state is settled before
// delivered runs, so its handler may queue another text, which then waits for hold_until_.
void Link::finish_send(bool ok, const char* why, Millis now) {
  std::string text = std::move(queue_.front());
  queue_.pop_front();
  state_ = State::Idle;
  deadline_ = kNever;
  hold_until_ = now + (ok ? t_.turnaround : t_.backoff);
  if (!ok) log_.note(format("not delivered (%s): %s", why, shown(text).c_str()));
  events_.delivered(text, ok, now);
}

void Link::finish_receive(Millis now) {
  state_ = State::Idle;
  deadline_ = kNever;
  // The later time wins, so a longer backoff from a failed send is not cut short.
  hold_until_ = std::max(hold_until_, now + t_.turnaround);
  if (check_ok_) events_.received(text_, now);
}

void Link::timeout(Millis now) {
  switch (state_) {
    case State::Idle:
      break;
    case State::BidSent:
      bid(now);
      break;
    case State::BidDle:
      finish_send(false, "no '0' after DLE", now);
      break;
    case State::BlockSent:
    case State::AckDle:
      out_.push_back(EOT);
      finish_send(false, "no acknowledgement", now);
      break;
    case State::RxStx:
    case State::RxText:
    case State::RxCheck:
      log_.note("block from the other side broken off");
      state_ = State::Idle;
      deadline_ = kNever;
      break;
    case State::RxEot:
      if (check_ok_) log_.note("no EOT after the acknowledgement");
      // A block already acknowledged counts as delivered for its sender, so it is passed on even
      // without EOT.
      finish_receive(now);
      break;
  }
}

void Link::flush_stray() {
  if (stray_.empty()) return;
  log_.note("outside any exchange: " + shown(stray_));
  stray_.clear();
}

}  // namespace sim::lsv2
