/*
 * Gathers the station's bytes into records and acts on them. receive feeds the reader, which
 * learns a record's length from length_of, and complete handles the finished record; answers leave
 * through out_. A bon record stays at next_ until "R" arrives while awaiting_ is set, so one
 * answered with "F" or left unanswered goes out again at the next poll.
 */
#include "sim/mirax.h"

#include <algorithm>

#include "describe/mirax.h"
#include "sim/text.h"

namespace sim {
namespace {

// Length of a record from the station by its first character; 0: none starts so.
std::size_t length_of(const std::string& so_far) {
  const char first = so_far[0];
  switch (first) {
    case 'E':
    case 'R':
    case 'F':
      return 1;
    case 'C':
      return 3;
    case '@':
    case 'K':
    case 'S':
      return 7;
    default:
      return first >= '0' && first <= '9' ? 14 : 0;
  }
}

std::string bon(unsigned waiter, unsigned table, unsigned plu, unsigned quantity, unsigned kind) {
  // 3 + 3 + 4 + 3 + 1 = 14 digits: bon(1, 5, 123, 2, 0) gives 00100501230020. The widths are
  // minimums, so a larger value would make the record longer.
  return format("%03u%03u%04u%03u%1u", waiter, table, plu, quantity, kind);
}

}  // namespace

Mirax::Mirax(Log& log, Timing timing)
    : log_(log),
      t_(timing),
      reader_(log, timing.answer, length_of),
      stock_{bon(1, 5, 123, 2, 0), bon(2, 7, 345, 1, 0), bon(1, 5, 123, 1, 1),
             bon(3, 12, 77, 3, 0)} {}

void Mirax::receive(std::uint8_t byte, Millis now) {
  if (const auto r = reader_.add(byte, now)) complete(*r, now);
}

void Mirax::complete(const std::string& r, Millis now) {
  log_.received(r, describe::mirax_meaning(r, describe::From::kStation));
  switch (r[0]) {
    case 'E':
      if (next_ < stock_.size()) {
        answer(stock_[next_]);
        awaiting_ = true;
        awaiting_due_ = now + t_.answer_after(stock_[next_].size());
      } else {
        answer("F");
      }
      return;
    case 'R':
    case 'F':
      if (awaiting_ && r == "R") ++next_;
      if (!awaiting_) log_.note("answer to nothing this device sent");
      awaiting_ = false;
      awaiting_due_ = kNever;
      return;
    default:
      break;
  }
  // Records that start with C, @, K, S or a digit end here and are accepted without a look at
  // their contents.
  answer("R");
}

void Mirax::answer(const std::string& bytes) {
  out_ += bytes;
  log_.sent(bytes, describe::mirax_meaning(bytes, describe::From::kDevice));
}
void Mirax::tick(Millis now) {
  reader_.tick(now);
  if (awaiting_ && now >= awaiting_due_) {
    log_.note("no acknowledgement of the bon record");
    awaiting_ = false;
    awaiting_due_ = kNever;
  }
}

Millis Mirax::deadline() const { return std::min(reader_.deadline(), awaiting_due_); }

}  // namespace sim
