/*
 * Stands between the station's program and the wrapped line and spoils bytes, answers, breaks and
 * modem outputs on demand. arm() counts most faults in pending_, and take() spends one when the
 * traffic reaches the point that fault needs. receive() notes in rx_ what the device just did, so
 * that transmit() can tell an answer from a message of the station's own. The station's bytes
 * leave through send(), which queues them in held_ during a late answer or a break; only
 * release(), reached from flush() and service(), lets them out, so one of these must keep being
 * called.
 */
#include "plan/fault_line.h"

#include <algorithm>
#include <cstdio>

#include "platform/events.h"
#include "platform/steady/steady.h"

namespace plan {
namespace {

// The line at mark between two breaks, so that the device sees each one.
constexpr std::int64_t kBreakGapNs = 20'000'000;
// Longer than a character takes at the slowest rate: a pause this long
// between two bytes the station sends ends a transmission.
constexpr std::int64_t kTransmissionGapNs = 250'000'000;

constexpr std::uint8_t kStx = 0x02, kEtx = 0x03, kEot = 0x04, kEnq = 0x05, kDle = 0x10, kNak = 0x15;

struct Name {
  FaultKind kind;
  std::string_view name;
};
// Read in both directions, and its order is the order of fault_names(). A kind without an entry
// cannot be named in a plan and prints as "?".
constexpr Name kNames[] = {
    {FaultKind::kBadCheck, "bad-check"},
    {FaultKind::kNakBid, "nak-bid"},
    {FaultKind::kIgnoreBid, "ignore-bid"},
    {FaultKind::kWithholdAck, "withhold-ack"},
    {FaultKind::kLate, "late"},
    {FaultKind::kDrop, "drop"},
    {FaultKind::kChange, "change"},
    {FaultKind::kBreak, "break"},
    {FaultKind::kDtrDrop, "dtr-drop"},
    {FaultKind::kRtsDrop, "rts-drop"},
};

// Retried this often while the plan's bytes wait for an exchange to end.
constexpr int kSendOwnRetryMs = 10;

std::string hex(std::uint8_t byte) {
  char b[4];
  std::snprintf(b, sizeof b, "%02X", byte);
  return b;
}

}  // namespace

bool fault_kind(std::string_view name, FaultKind& kind) {
  for (const Name& n : kNames) {
    if (n.name == name) {
      kind = n.kind;
      return true;
    }
  }
  // kind keeps its old value here, so the result has to be looked at first.
  return false;
}

std::string_view fault_name(FaultKind kind) {
  for (const Name& n : kNames) {
    if (n.kind == kind) return n.name;
  }
  return "?";
}

std::string fault_names() {
  std::string all;
  for (const Name& n : kNames) {
    if (!all.empty()) all += ", ";
    all += n.name;
  }
  return all;
}

void FaultLine::arm(const Fault& fault) {
  // A count of 0 or less still arms one fault. The DTR and RTS cases return before the count is
  // used.
  const int count = fault.count < 1 ? 1 : fault.count;
  switch (fault.kind) {
    case FaultKind::kBreak:
      break_ms_ = fault.ms > 0 ? fault.ms : 250;
      break;
    case FaultKind::kDtrDrop:
    case FaultKind::kRtsDrop: {
      // A line without the output (a pseudo-terminal, a socket) is told
      // all the same; nothing changes on it.
      const int ms = fault.ms > 0 ? fault.ms : 250;
      const bool dtr = fault.kind == FaultKind::kDtrDrop;
      made(std::string(dtr ? "DTR" : "RTS") + " held low " + std::to_string(ms) + " ms");
      (dtr ? dtr_low_until_ : rts_low_until_) = now_() + std::int64_t(ms) * 1'000'000;
      tell_modem();
      return;
    }
    case FaultKind::kLate:
      late_ms_ = fault.ms < 0 ? 0 : fault.ms;
      break;
    case FaultKind::kDrop:
      // Counted down in transmit(): with 3, two bytes pass and the third is lost.
      drop_at_ = fault.at < 1 ? 1 : fault.at;
      break;
    case FaultKind::kChange:
      change_at_ = fault.at < 1 ? 1 : fault.at;
      break;
    default:
      break;
  }
  pending_[static_cast<int>(fault.kind)] += count;
  // Starts the break now if none is on and the gap after the last one is over; otherwise a later
  // release() starts it.
  if (fault.kind == FaultKind::kBreak) next_break(now_());
}

// The counts alone would not do: held bytes, the plan's waiting bytes and an output held low
// outlast the arming that caused them.
bool FaultLine::armed() const {
  for (int p : pending_) {
    if (p > 0) return true;
  }
  return !held_.empty() || !own_.empty() || dtr_low_until_ >= 0 || rts_low_until_ >= 0;
}

// The program's own wish is kept apart from the holds, so that it can be restored when a hold
// ends.
void FaultLine::modem(bool dtr, bool rts) {
  dtr_ = dtr;
  rts_ = rts;
  tell_modem();
}

void FaultLine::tell_modem() {
  const bool dtr = dtr_ && dtr_low_until_ < 0, rts = rts_ && rts_low_until_ < 0;
  // DTR alone gives 1, RTS alone 2, both 3. told_modem_ starts at -1, which matches none of these,
  // so the first call gets through to the line.
  const int now = dtr | rts << 1;
  if (now == told_modem_) return;
  told_modem_ = now;
  platform::LineWrapper::modem(dtr, rts);
}

bool FaultLine::send_own(std::string_view bytes) {
  // All or nothing: with 4000 bytes waiting, another 100 are refused whole, since 4100 is over
  // 4096.
  if (own_.size() + bytes.size() > kMostToSend) return false;
  own_.append(bytes);
  send_own_now();
  return true;
}

// Never inside the station's exchange, nor before what a fault holds back.
void FaultLine::send_own_now() {
  if (own_.empty() || lsv2_open_ || !held_.empty() || break_until_ >= 0) return;
  std::string what = "plan sent " + std::to_string(own_.size()) + " bytes:";
  for (std::size_t i = 0; i < own_.size() && i < 16; ++i) what += " " + hex(std::uint8_t(own_[i]));
  if (own_.size() > 16) what += " ...";
  made(what);
  // Past transmit(), so that the plan's own bytes neither spend a fault nor disturb the state of
  // the exchange.
  for (const char c : own_) platform::LineWrapper::transmit(static_cast<std::uint8_t>(c));
  own_.clear();
  platform::LineWrapper::flush();
}

// Calling this spends the fault, so callers test every other condition first.
bool FaultLine::take(FaultKind kind) {
  int& p = pending_[static_cast<int>(kind)];
  if (p <= 0) return false;
  --p;
  return true;
}

void FaultLine::made(std::string_view what) {
  platform::events::Event e;
  e.kind = platform::events::Kind::kFault;
  e.port = com_;
  e.text = what;
  platform::events::report(e);
}

bool FaultLine::receive(std::uint8_t& byte) {
  if (!platform::LineWrapper::receive(byte)) return false;
  const std::int64_t now = now_();
  // Only the first byte after the station's message is timed; clearing end_at_ keeps the following
  // ones from overwriting the answer time.
  if (end_at_ >= 0) {
    timing_.answer_ms = static_cast<double>(now - end_at_) / 1e6;
    end_at_ = -1;
  }
  // The byte before was a DLE, so this one completes a pair. It counts only while a bid or a check
  // character is still waiting for its answer.
  if (rx_dle_) {
    if (byte == '0' && bid_at_ >= 0) {
      timing_.bid_ms = static_cast<double>(now - bid_at_) / 1e6;
      bid_at_ = -1;
    } else if (byte == '1' && check_at_ >= 0) {
      timing_.ack_ms = static_cast<double>(now - check_at_) / 1e6;
      check_at_ = -1;
    }
  }
  rx_dle_ = byte == kDle;
  if (byte == kEnq) rx_exchange_ = true;
  if (byte == kEot) rx_exchange_ = false;

  switch (rx_) {
    case Rx::kText:
      if (byte == kEtx) rx_ = Rx::kCheck;
      break;
    case Rx::kCheck:
      // The check character may have any value, so it ends the block without being looked at.
      rx_ = Rx::kBlockDone;
      break;
    default:
      if (byte == kEnq) {
        rx_ = Rx::kBid;
      } else if (byte == kStx && !lsv2_open_) {
        rx_ = Rx::kText;
      } else if (byte == kEot) {
        rx_ = Rx::kOther;
      }
      break;
  }
  // The device spoke: the next byte sent begins a new transmission, which may be a late one, and a
  // record still being followed is given up.
  sent_since_rx_ = false;
  late_now_ = false;
  record_on_ = false;
  return true;
}

void FaultLine::record_sent(std::string_view text, bool checked, std::string_view family) {
  record_on_ = checked;
  if (checked) {
    record_.assign(text);
    record_sent_ = 0;
    record_check_ = 0;
    // For the text "AB" this is 0x41 ^ 0x42 = 0x03, the value transmit() then expects after the
    // text.
    for (char c : text) record_check_ ^= static_cast<std::uint8_t>(c);
  } else if (pending_[static_cast<int>(FaultKind::kBadCheck)] > 0) {
    // All pending ones are cleared and reported, so that none waits to hit some later record.
    pending_[static_cast<int>(FaultKind::kBadCheck)] = 0;
    made("bad-check not made: a " + std::string(family) + " record has no check character");
  }
}

void FaultLine::transmit(std::uint8_t byte) {
  // The second half of a DLE pair whose first half was replaced or withheld. It goes before any
  // state or countdown is touched.
  if (swallow_next_) {
    swallow_next_ = false;
    return;
  }
  const std::int64_t now = now_();

  // The station's answer to the device's bid or block.
  if (byte == kDle && rx_ == Rx::kBid) {
    rx_ = Rx::kOther;
    // Tried before kIgnoreBid: with both armed, this bid gets the NAK and the next one gets
    // silence.
    if (take(FaultKind::kNakBid)) {
      swallow_next_ = true;
      made("bid answered NAK instead of DLE 0");
      send(kNak);
      return;
    }
    if (take(FaultKind::kIgnoreBid)) {
      swallow_next_ = true;
      made("bid left unanswered (DLE 0 not sent)");
      return;
    }
  } else if (byte == kDle && rx_ == Rx::kBlockDone) {
    rx_ = Rx::kOther;
    if (take(FaultKind::kWithholdAck)) {
      swallow_next_ = true;
      made("acknowledgement withheld (DLE 1 not sent)");
      return;
    }
  }

  // The station's own exchange. The check character comes first: it may
  // be any byte, an ENQ too.
  if (tx_check_next_) {
    tx_check_next_ = false;
    check_at_ = now;
    if (take(FaultKind::kBadCheck)) {
      // Flipping the lowest bit always gives a different byte: 41 goes out as 40.
      const auto wrong = static_cast<std::uint8_t>(byte ^ 0x01);
      made("check character " + hex(byte) + " sent as " + hex(wrong));
      byte = wrong;
    }
  } else if (byte == kEnq) {
    // The station's bid starts the timing afresh and keeps the plan's own bytes back until its
    // EOT.
    timing_ = {};
    bid_at_ = now;
    lsv2_open_ = true;
    tx_in_block_ = false;
  } else if (byte == kStx && lsv2_open_) {
    tx_in_block_ = true;
  } else if (byte == kEtx && tx_in_block_) {
    tx_in_block_ = false;
    tx_check_next_ = true;
  } else if (byte == kEot && lsv2_open_) {
    lsv2_open_ = false;
    end_at_ = now;
  } else if (!lsv2_open_ && !rx_exchange_) {
    end_at_ = now;  // a record: its answer is timed from its last byte
  }
  if (record_on_) {
    if (record_sent_ < record_.size()) {
      // A byte that differs from the announced text ends the following, and no check character is
      // then looked for.
      record_on_ = byte == static_cast<std::uint8_t>(record_[record_sent_++]);
    } else {
      record_on_ = false;
      if (byte == record_check_ && take(FaultKind::kBadCheck)) {
        const auto wrong = static_cast<std::uint8_t>(byte ^ 0x01);
        made("check character " + hex(byte) + " sent as " + hex(wrong));
        byte = wrong;
      }
    }
  }

  if (drop_at_ > 0 && --drop_at_ == 0) {
    take(FaultKind::kDrop);
    // Further counts hit the bytes right after: `at` 3 with a count of 2 loses the third and the
    // fourth. A lost byte returns here, so it does not move the change countdown.
    if (pending_[static_cast<int>(FaultKind::kDrop)] > 0) drop_at_ = 1;
    made("byte " + hex(byte) + " dropped");
    return;
  }
  if (change_at_ > 0 && --change_at_ == 0) {
    take(FaultKind::kChange);
    if (pending_[static_cast<int>(FaultKind::kChange)] > 0) change_at_ = 1;
    const auto other = static_cast<std::uint8_t>(byte ^ 0x01);
    made("byte " + hex(byte) + " sent as " + hex(other));
    byte = other;
  }
  // A transmission begins after the device spoke or after a pause.
  if (!sent_since_rx_ || now - last_tx_ > kTransmissionGapNs) {
    // Decided once per transmission and kept for its later bytes; with no late fault pending it
    // also turns the delay off again.
    late_now_ = take(FaultKind::kLate);
    if (late_now_) made("answer held back " + std::to_string(late_ms_) + " ms");
  }
  sent_since_rx_ = true;
  last_tx_ = now;
  send(byte);
}

// Ends a break still on, as no release() will come to do it. Bytes left in held_ are not sent.
FaultLine::~FaultLine() {
  if (break_until_ >= 0) platform::LineWrapper::set_break(false);
}

void FaultLine::send(std::uint8_t byte) {
  if (late_now_ || !held_.empty() || break_until_ >= 0) {
    std::int64_t due = now_() + (late_now_ ? std::int64_t(late_ms_) * 1'000'000 : 0);
    if (break_until_ > due) due = break_until_;
    // Due times never fall along the queue, which keeps the byte order: behind a byte due at 900
    // ms, one due at 600 ms waits until 900 too.
    if (!held_.empty() && held_.back().due > due) due = held_.back().due;
    held_.push_back({byte, due});
    return;
  }
  platform::LineWrapper::transmit(byte);
}

void FaultLine::release(std::int64_t now) {
  if (break_until_ >= 0 && now >= break_until_) {
    platform::LineWrapper::set_break(false);
    break_until_ = -1;
    // The gap keeps next_break() below from joining the next break to this one.
    break_free_ = now + kBreakGapNs;
  }
  next_break(now);
  while (!held_.empty() && held_.front().due <= now) {
    platform::LineWrapper::transmit(held_.front().byte);
    held_.pop_front();
  }
}

// Breaks are made one at a time, each when the one before has ended: a
// count is a number of breaks to come, not a loop now.
void FaultLine::next_break(std::int64_t now) {
  // take() stands last, so a count is spent only when a break can really begin.
  if (break_until_ >= 0 || now < break_free_ || !take(FaultKind::kBreak)) return;
  made("break " + std::to_string(break_ms_) + " ms");
  const std::int64_t ns = std::int64_t(break_ms_) * 1'000'000;
  if (platform::LineWrapper::set_break(true)) {
    break_until_ = now + ns;
    return;
  }
  // A pseudo-terminal has no break; a raw line reads one as a NUL byte,
  // which stands for the break's time.
  send(0x00);
  break_free_ = now + ns;
}

// Breaks still to come count too, so that service() goes on asking for the time to start them.
bool FaultLine::busy() const {
  return !held_.empty() || break_until_ >= 0 || pending(FaultKind::kBreak) > 0;
}

void FaultLine::flush() {
  if (busy()) release(now_());
  platform::LineWrapper::flush();
}

int FaultLine::service() {
  int wanted = platform::LineWrapper::service();
  if (dtr_low_until_ >= 0 || rts_low_until_ >= 0) {
    const std::int64_t now = now_();
    std::int64_t next = -1;
    for (std::int64_t* until : {&dtr_low_until_, &rts_low_until_}) {
      // Ends the holds that are over and finds the nearest end of the rest; tell_modem()
      // afterwards puts the outputs back.
      if (*until >= 0 && now >= *until) *until = -1;
      if (*until >= 0 && (next < 0 || *until < next)) next = *until;
    }
    tell_modem();
    // Rounded up to whole milliseconds, so as not to wake before the hold ends: 1,200,000 ns
    // becomes 2 ms.
    if (next >= 0)
      wanted = steady::sooner(wanted, static_cast<int>((next - now + 999'999) / 1'000'000));
  }
  if (!own_.empty()) {
    send_own_now();
    if (!own_.empty()) wanted = steady::sooner(wanted, kSendOwnRetryMs);
  }
  if (busy()) {
    const std::int64_t now = now_();
    release(now);
    platform::LineWrapper::flush();
    std::int64_t next = break_until_ >= 0 ? break_until_ : held_.empty() ? -1 : held_.front().due;
    // With no break on, a pending one may be nearer than the first held byte. break_free_ may
    // already be past or still -1, hence the floor of 0 below.
    if (break_until_ < 0 && pending(FaultKind::kBreak) > 0 && (next < 0 || break_free_ < next)) {
      next = break_free_;
    }
    if (next >= 0) {
      const auto ms =
          static_cast<int>((std::max<std::int64_t>(0, next - now) + 999'999) / 1'000'000);
      wanted = steady::sooner(wanted, ms);
    }
  }
  return wanted;
}

}  // namespace plan
