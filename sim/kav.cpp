/*
 * Plays a device that trades unframed records: receive feeds bytes to reader_, which is given
 * length_of to find a record's end, and complete acts on the result. A poll sends the next stock
 * record and sets expected_; an answer character settles it, and tick drops it once expected_due_
 * is reached. Records with a check are answered R or F.
 */
#include "sim/kav.h"

#include <algorithm>

#include "describe/kav.h"
#include "sim/text.h"

namespace sim {
namespace {

bool has_check(char first) { return first != 'E' && first != 'R' && first != 'F' && first != 'f'; }

// Characters of a record from the station, its check included; 0 for a first
// character that begins none. "E", "R", "F" and "f" have no check. "K" has 4
// digits or, if its sixth character is a digit and so no check, 8.
std::size_t length_of(const std::string& so_far) {
  const char first = so_far[0];
  std::size_t n = 0;
  switch (first) {
    case 'E':
    case 'R':
    case 'F':
    case 'f':
      return 1;
    case 'K':
      // An XOR check after K and four digits falls in 0x40..0x4F, never on a digit, so the sixth
      // character decides: the total is 6 or 10.
      n = so_far.size() >= 6 && so_far[5] >= '0' && so_far[5] <= '9' ? 9 : 5;
      break;
    case 'S':
      n = 5;
      break;
    case '@':
    case 'Q':
    case 'q':
      n = 7;
      break;
    default:
      if (first < '0' || first > '9') return 0;
      n = 9;
  }
  return n + 1;
}

}  // namespace

Kav::Kav(Log& log, Timing timing, int bad_every)
    : log_(log),
      t_(timing),
      bad_every_(bad_every),
      reader_(log, timing.answer, length_of),
      stock_{"@01203", "A007", "T0070121", "Q012025", "W0070", "S0025", "@01200", "B007"} {}

void Kav::receive(std::uint8_t byte, Millis now) {
  if (auto r = reader_.add(byte, now)) complete(std::move(*r), now);
}

void Kav::complete(std::string r, Millis now) {
  const char first = r[0];
  if (first == 'E') {
    log_.received(r, describe::kav_meaning(r, describe::From::kStation));
    poll(now);
    return;
  }
  if (!has_check(first)) {
    if (!expected_) {
      log_.received(r, "answer");
      log_.note("answer to nothing this device sent");
      return;
    }
    const bool as_expected = *expected_ == first;
    log_.received(r, describe::kav_meaning(r, describe::From::kStation));
    log_.note(as_expected ? "answer as expected"
                          : format("answer differs: expected %c", *expected_));
    // One answer closes the wait, as expected or not; the record is not sent again after F.
    expected_.reset();
    expected_due_ = kNever;
    return;
  }
  // The check must come off before xor_of runs over the rest.
  const auto got = static_cast<std::uint8_t>(r.back());
  r.pop_back();
  const std::uint8_t want = xor_of(r);
  log_.received(
      r, describe::kav_meaning(r, describe::From::kStation) + describe::kav_check(got, want));
  const char* answer = got == want ? "R" : "F";
  out_ += answer;
  log_.sent(answer, describe::kav_meaning(answer, describe::From::kDevice));
}

void Kav::poll(Millis now) {
  if (next_ >= stock_.size()) {
    log_.note("no record left: the poll is not answered");
    return;
  }
  const std::string& r = stock_[next_++];
  ++sent_;
  // The test for 0 comes before the modulo. With bad_every_ 3 the records 3 and 6 go out with the
  // lowest check bit flipped, and F is then the expected answer.
  const bool bad = bad_every_ > 0 && sent_ % bad_every_ == 0;
  const std::uint8_t right = xor_of(r);
  const std::uint8_t check = bad ? static_cast<std::uint8_t>(right ^ 0x01) : right;
  out_ += r;
  out_.push_back(static_cast<char>(check));
  log_.sent(r, describe::kav_meaning(r, describe::From::kDevice) +
                   (bad ? format(", check %02X wrong on purpose (%02X)", check, right)
                        : format(", check %02X", check)));
  expected_ = bad ? 'F' : 'R';
  // One more for the check: @01203 counts 7, which at 9600 baud gives 1000 + 24 = 1024 ms.
  expected_due_ = now + t_.answer_after(r.size() + 1);
}

void Kav::tick(Millis now) {
  reader_.tick(now);
  if (expected_ && now >= expected_due_) {
    log_.note("no answer to the record");
    expected_.reset();
    expected_due_ = kNever;
  }
}

Millis Kav::deadline() const { return std::min(reader_.deadline(), expected_due_); }

}  // namespace sim
