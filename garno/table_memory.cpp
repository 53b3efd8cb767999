/*
 * Keeps the holder and the sum of each table in one array and answers requests from it.
 * tisch_decide() takes either the forced status or the one worked out from the array; both ways
 * find the table through entry(). Opening a free table stores its holder, so the answer to one
 * request can change the next.
 */
#include "garno/table_memory.h"

#include "garno/state.h"

namespace garno {

TIDEF tis[kTableCount];

// Indexed by timode in step with tia500: entry 3 gives 5 here and 1 there, the two numbers of
// kHeld.
const std::int16_t tiatab[10] = {0, 0, 4, 5, 6, 7, 8, 9, 13, 14};
const std::int16_t tia500[10] = {0, 0, 8, 1, 6, 5, 2, 3, 7, 4};

namespace {

// One answer in both numberings.
struct Status {
  std::int16_t garno4, tolv500;
};
constexpr Status kOk{0, 0};
constexpr Status kHeld{5, 1};
constexpr Status kTooSmall{8, 2};
constexpr Status kTooLarge{9, 3};
constexpr Status kNotAllowed{14, 4};
constexpr Status kOpened{7, 5};
constexpr Status kLocked{13, 7};
constexpr Status kEmpty{4, 8};

// Tables above the memory's range still answer from their number.
constexpr unsigned kLastOpenTable = 60;

// Table numbers are 0..65535 on the line, whatever the sign of the 16-bit
// field that holds them.
unsigned table_number(std::int16_t tisch) { return static_cast<std::uint16_t>(tisch); }

TIDEF* entry(std::int16_t tisch) {
  const unsigned t = table_number(tisch);
  // Table 50 is entry 40; a number outside the range has no entry, and callers must test for
  // nullptr.
  if (t < unsigned(kFirstTable) || t > unsigned(kLastTable)) return nullptr;
  return &tis[t - unsigned(kFirstTable)];
}

std::int32_t plus(std::int32_t a, std::int32_t b) {
  // Added unsigned, since signed overflow is undefined; 2147483647 plus 1 comes out as
  // -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int16_t in(Numbering n, Status s) { return n == Numbering::Garno4 ? s.garno4 : s.tolv500; }

TableAnswer decide_forced(Numbering n, const TableRequest& rq) {
  const std::int16_t* table = n == Numbering::Garno4 ? tiatab : tia500;
  // timode must be 1 to 9 here, as tisch_decide() checks; the memory is read for the sum but not
  // changed.
  TableAnswer a{table[timode], rq.kel, true, 0};
  if (const TIDEF* e = entry(rq.tisch)) a.summ = e->summ;
  if (a.status == in(n, kHeld))
    a.kel = static_cast<std::int16_t>(static_cast<std::uint16_t>(rq.kel) + 1u);
  return a;
}

TableAnswer decide_from_memory(Numbering n, const TableRequest& rq) {
  const auto refused = [&](Status s, std::int16_t kel) {
    return TableAnswer{in(n, s), kel, false, 0};
  };
  const unsigned t = table_number(rq.tisch);
  if (t < unsigned(kFirstTable)) return refused(kTooSmall, rq.kel);
  if (t > kLastOpenTable) return refused(kTooLarge, rq.kel);
  TIDEF* e = entry(rq.tisch);
  // Tables 51 to 60 pass both range tests yet have no entry, so they answer as locked.
  if (!e) return refused(kLocked, rq.kel);
  if (e->kel != 0 && e->kel != rq.kel) return refused(kHeld, e->kel);
  const auto with_sum = [&](Status s) { return TableAnswer{in(n, s), rq.kel, true, e->summ}; };
  if (e->kel == 0) {
    if (n == Numbering::Garno4 && !rq.open) return with_sum(kNotAllowed);
    e->kel = rq.kel;
    return with_sum(kOpened);
  }
  return with_sum(e->summ == 0 ? kEmpty : kOk);
}

}  // namespace

void tisch_add(std::int16_t tisch, std::int16_t kel, std::int32_t amount) {
  TIDEF* e = entry(tisch);
  if (!e) return;
  if (e->kel == kel) {
    e->summ = plus(e->summ, amount);
  } else if (e->kel == 0) {
    e->kel = kel;
    e->summ = amount;
  }
}

TableAnswer tisch_decide(Numbering numbering, const TableRequest& request) {
  if (timode >= 1 && timode <= 9) return decide_forced(numbering, request);
  return decide_from_memory(numbering, request);
}

void clear_tables() {
  for (TIDEF& e : tis) e = TIDEF{0, 0};
}

}  // namespace garno
