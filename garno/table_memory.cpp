#include "garno/table_memory.h"

#include "garno/state.h"
#include "station/state.h"

namespace garno {

TIDEF tis[kTableCount];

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
  if (t < unsigned(kFirstTable) || t > unsigned(kLastTable)) return nullptr;
  return &tis[t - unsigned(kFirstTable)];
}

std::int32_t plus(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void answer(Numbering n, Status s) { station::th = n == Numbering::Garno4 ? s.garno4 : s.tolv500; }

void decide_forced(Numbering n) {
  const std::int16_t* table = n == Numbering::Garno4 ? tiatab : tia500;
  station::th = table[timode];
  const TIDEF* e = entry(station::tisch);
  station::summ = e ? e->summ : 0;
  const std::int16_t held = n == Numbering::Garno4 ? kHeld.garno4 : kHeld.tolv500;
  if (station::th == held)
    station::kel = static_cast<std::int16_t>(static_cast<std::uint16_t>(station::kel) + 1u);
}

void decide_from_memory(Numbering n) {
  const unsigned t = table_number(station::tisch);
  if (t < unsigned(kFirstTable)) return answer(n, kTooSmall);
  if (t > kLastOpenTable) return answer(n, kTooLarge);
  TIDEF* e = entry(station::tisch);
  if (!e) return answer(n, kLocked);
  if (e->kel != 0 && e->kel != station::kel) {
    station::kel = e->kel;
    return answer(n, kHeld);
  }
  station::summ = e->summ;
  if (e->kel == 0) {
    if (n == Numbering::Garno4 && station::tl == 0) return answer(n, kNotAllowed);
    e->kel = station::kel;
    return answer(n, kOpened);
  }
  answer(n, e->summ == 0 ? kEmpty : kOk);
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

void tisch_decide(Numbering numbering) {
  if (timode >= 1 && timode <= 9)
    decide_forced(numbering);
  else
    decide_from_memory(numbering);
}

void clear_tables() {
  for (TIDEF& e : tis) e = TIDEF{0, 0};
}

}  // namespace garno
