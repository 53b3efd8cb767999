/*
 * Plays a terminal that sends a fixed round of table requests and bookings and checks what comes
 * back. on_tick queues a step as pending_; on_delivered, once the block has gone through, updates
 * the model of the station's memory and derives expected_ from it; on_message compares the answer.
 * One exchange runs at a time, and a timeout ends a wait that brings nothing.
 */
#include "sim/tolv.h"

#include <algorithm>

#include "sim/text.h"

namespace sim {
namespace {

std::string bytes_of(std::string_view text) { return describe::tolv_bytes(text).value_or(""); }
unsigned at(const std::string& b, std::size_t i) { return describe::tolv_byte(b, i); }
unsigned word(const std::string& b, std::size_t i) { return describe::tolv_word(b, i); }

struct Step {
  bool booking;
  int waiter, table, plu, quantity;
};

// What the terminal sends, one message a turn, round and round.
constexpr Step kSteps[] = {
    {false, 7, 12, 0, 0},                            // opens table 12
    {true, 7, 12, 258, 3},                           // books 3 x PLU 258 on it
    {false, 7, 12, 0, 0},                            // its sum
    {false, 8, 12, 0, 0},                            // another waiter asks for it
    {true, 7, 12, 17, 0xFFFF},                       // a quantity of -1 takes one off
    {false, 7, 12, 0, 0},      {false, 7, 5, 0, 0},  // too small
    {false, 7, 55, 0, 0},                            // locked
    {false, 7, 70, 0, 0},                            // too large
};

}  // namespace

// Zero or negative seconds give a period of 5 s; the first message goes out one period after
// start.
Tolv500::Tolv500(Log& log, Timing timing, int seconds, Millis start)
    : BlockDevice(log, timing),
      timing_(timing),
      period_(Millis{seconds > 0 ? seconds : 5} * 1000),
      next_turn_(start + period_) {}

void Tolv500::on_message(const std::string& text, Millis /*now*/) {
  if (!expected_) {
    log_.note("answer nobody asked for");
    return;
  }
  if (text == *expected_) {
    log_.note("answer as expected");
  } else {
    log_.note("answer differs: expected " + *expected_);
  }
  // Matching or not, the first message ends the wait, so a second one counts as unasked.
  expected_.reset();
  answer_due_ = kNever;
}

void Tolv500::on_delivered(const std::string& text, bool ok, Millis now) {
  if (text != pending_) return;
  pending_.clear();
  // An undelivered message must not change the model, because the station never booked it.
  if (!ok) return;
  const std::string b = bytes_of(text);
  const int waiter = static_cast<int>(at(b, 6));
  const unsigned reply1 = kId1 | 0x80;
  if (at(b, 4) == 0xB5) {
    // The signed 16-bit cast makes 0xFFFF a quantity of -1, so -100 is booked; 3 pieces book 300,
    // whatever the article.
    const auto quantity = static_cast<std::int16_t>(word(b, 9));
    station_.book(static_cast<int>(word(b, 11)), waiter, std::int32_t{quantity} * 100);
    expected_ = format("%02X%02X554005", reply1, kId2);
  } else {
    // This also changes the model, so it must run just once for each delivered request.
    const TableAnswer a = station_.tolv_request(waiter, static_cast<int>(word(b, 7)));
    // The sum goes low byte first: 300 becomes 2C 01 00 00.
    expected_ = format("%02X%02X5540CA06%02X%02X%02X%02X%02X%02X", reply1, kId2,
                       static_cast<unsigned>(a.waiter) & 0xFF, static_cast<unsigned>(a.status),
                       a.sum & 0xFF, a.sum >> 8 & 0xFF, a.sum >> 16 & 0xFF, a.sum >> 24 & 0xFF);
  }
  answer_due_ = now + timing_.answer_after(40) + 2000;
}

void Tolv500::on_tick(Millis now) {
  if (expected_ && now >= answer_due_) {
    log_.note("no answer from the station");
    expected_.reset();
    answer_due_ = kNever;
  }
  if (now < next_turn_) return;
  // Moved on before the busy check, or schedule() would keep naming a time already past. A skipped
  // turn leaves step_ alone, so its message is sent later, not lost.
  next_turn_ = now + period_;
  if (expected_ || !pending_.empty()) return;  // still busy with the last turn
  const Step& s = kSteps[step_];
  step_ = (step_ + 1) % std::size(kSteps);
  const auto t = static_cast<unsigned>(s.table);
  if (s.booking) {
    const auto p = static_cast<unsigned>(s.plu), q = static_cast<unsigned>(s.quantity);
    pending_ = format("5540%02X%02XB500%02X%02X%02X%02X%02X%02X%02X", kId1, kId2,
                      static_cast<unsigned>(s.waiter), p & 0xFF, p >> 8, q & 0xFF, q >> 8, t & 0xFF,
                      t >> 8);
  } else {
    pending_ = format("5540%02X%02XC900%02X%02X%02X", kId1, kId2, static_cast<unsigned>(s.waiter),
                      t & 0xFF, t >> 8);
  }
  send_block(pending_);
}

Millis Tolv500::schedule() const { return std::min(next_turn_, answer_due_); }

}  // namespace sim
