/*
 * Plays a terminal that sends a fixed round of requests and bookings, and puts TOLV texts into
 * words for the log. Each turn queues one message; its delivery updates the model of the station's
 * tables and yields the exact answer text, with which the next message received is compared. Only
 * one exchange runs at a time: pending_ marks it until delivery, expected_ from then until an
 * answer or the timeout.
 */
#include "sim/tolv.h"

#include <algorithm>
#include <array>

#include "sim/text.h"

namespace sim {
namespace {

// Indexed by the status byte of a table answer, so the order is fixed.
constexpr const char* kStatus[9] = {"table with its sum",
                                    "held by another waiter",
                                    "table number too small",
                                    "table number too large",
                                    "not allowed",
                                    "table newly opened",
                                    "table memory full",
                                    "table locked",
                                    "table empty"};

// Bytes of a hexadecimal text; nothing if a pair is not hexadecimal.
std::optional<std::string> bytes_of(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; 2 * i + 1 < text.size(); ++i) {
    const auto b = hex_byte(text, i);
    if (!b) return std::nullopt;
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

// A position past the end reads as 0, so a short message shows zero fields instead of being read
// out of bounds.
unsigned at(const std::string& b, std::size_t i) {
  return i < b.size() ? static_cast<std::uint8_t>(b[i]) : 0u;
}
// Low byte first: the bytes 02 01 give 0x0102, which is 258.
unsigned word(const std::string& b, std::size_t i) { return at(b, i) | at(b, i + 1) << 8; }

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

std::string tolv_meaning(std::string_view text) {
  const auto bytes = bytes_of(text);
  if (!bytes || bytes->size() < 5) return "not a TOLV message";
  const std::string& b = *bytes;
  const unsigned code = at(b, 4);
  // The place of 0x55 tells the direction: at byte 0 a terminal is sending, at byte 2 it follows
  // the two identification bytes of the terminal addressed. Credits and clear commands have it in
  // both places.
  if (at(b, 0) == 0x55 && code == 0xB5) {
    return format("booking of terminal %02X %02X: waiter %u, table %u, %u x PLU %u", at(b, 2),
                  at(b, 3), at(b, 6), word(b, 11), word(b, 9), word(b, 7));
  }
  if (at(b, 0) == 0x55 && code == 0xC9) {
    return format("table request of terminal %02X %02X: waiter %u, table %u", at(b, 2), at(b, 3),
                  at(b, 6), word(b, 7));
  }
  if (at(b, 2) == 0x55 && code == 0x05 && b.size() == 5) {
    return format("booking acknowledged, to terminal %02X %02X", at(b, 0), at(b, 1));
  }
  if (at(b, 2) == 0x55 && code == 0xCA) {
    const unsigned status = at(b, 7);
    // Gathered as unsigned and made signed only for display, so FF FF FF FF shows as "-0,01".
    const std::uint32_t sum = word(b, 8) | static_cast<std::uint32_t>(word(b, 10)) << 16;
    return format("table answer to terminal %02X %02X: waiter %u, status %u (%s), sum %s", at(b, 0),
                  at(b, 1), at(b, 6), status, status < 9 ? kStatus[status] : "unknown",
                  amount(static_cast<std::int32_t>(sum)).c_str());
  }
  if (at(b, 0) == 0x55 && at(b, 2) == 0x55 && (code == 0xDE || code == 0xDF)) {
    return format("credit %s: waiter %u, PLU %u, quantity %u", code == 0xDE ? "count-up" : "cancel",
                  at(b, 6), word(b, 7), word(b, 9));
  }
  if (at(b, 0) == 0x55 && at(b, 2) == 0x55 && code == 0x94 && b.size() >= 7) {
    return at(b, 6) == 0x80 ? "clear the month's totals" : "clear the day's totals";
  }
  return format("TOLV message with code %02X", code);
}

// A period of zero or less becomes 5 seconds, and the first turn comes one full period after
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
  // Right or wrong, the first message ends the exchange; a second one is noted as unasked for.
  expected_.reset();
  answer_due_ = kNever;
}

void Tolv500::on_delivered(const std::string& text, bool ok, Millis now) {
  if (text != pending_) return;
  pending_.clear();
  // A failed delivery must not touch the table model; no answer is awaited and the round goes on
  // with its next step.
  if (!ok) return;
  const std::string b = bytes_of(text).value_or("");
  const int waiter = static_cast<int>(at(b, 6));
  // Answers carry the first identification byte with its top bit set: 0x12 becomes 0x92.
  const unsigned reply1 = kId1 | 0x80;
  if (at(b, 4) == 0xB5) {
    // Read as signed 16 bits and booked at 100 hundredths apiece: 3 adds 300, and 0xFFFF is -1 and
    // takes 100 off.
    const auto quantity = static_cast<std::int16_t>(word(b, 9));
    station_.book(static_cast<int>(word(b, 11)), waiter, std::int32_t{quantity} * 100);
    expected_ = format("%02X%02X554005", reply1, kId2);
  } else {
    const TableAnswer a = station_.tolv_request(waiter, static_cast<int>(word(b, 7)));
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
  // Moved on even if this turn is then skipped, so a slow answer costs turns but never makes them
  // pile up.
  next_turn_ = now + period_;
  if (expected_ || !pending_.empty()) return;  // still busy with the last turn
  const Step& s = kSteps[step_];
  step_ = (step_ + 1) % std::size(kSteps);
  const auto t = static_cast<unsigned>(s.table);
  if (s.booking) {
    const auto p = static_cast<unsigned>(s.plu), q = static_cast<unsigned>(s.quantity);
    // The fields stand where on_delivered reads them back: waiter at byte 6, PLU at 7, quantity at
    // 9, table at 11. Waiter 7 booking 3 of PLU 258 on table 12 ends in 07 0201 0300 0C00.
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
