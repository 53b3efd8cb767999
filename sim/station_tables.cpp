/*
 * Keeps a model of the station's table memory, which bookings fill and table requests read. Both
 * kinds of request go through one decision that picks the status number of the right family, and a
 * request may itself change the memory by opening a free table.
 */
#include "sim/station_tables.h"

namespace sim {

void StationTables::book(int table, int waiter, std::int32_t amount) {
  if (table < kFirst || table > kLast) return;
  Entry& e = entries_[static_cast<std::size_t>(table - kFirst)];
  if (e.waiter == waiter) {
    // Added as unsigned, so a sum past the 32-bit range wraps instead of overflowing a signed
    // type.
    e.sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(e.sum) +
                                      static_cast<std::uint32_t>(amount));
  } else if (e.waiter == 0) {
    e.waiter = waiter;
    e.sum = amount;
  }
}

TableAnswer StationTables::garno_request(int mode, int waiter, int table) {
  return decide(Numbering::Garno, mode != 0, waiter, table);
}

TableAnswer StationTables::tolv_request(int waiter, int table) {
  return decide(Numbering::Tolv, true, waiter, table);
}

TableAnswer StationTables::decide(Numbering n, bool open, int waiter, int table) {
  const bool garno = n == Numbering::Garno;
  TableAnswer a;
  a.waiter = waiter;
  auto answer = [&](int garno_status, int tolv_status) {
    a.status = garno ? garno_status : tolv_status;
    // Where a request is refused before last_sum_ is set, as for table 5, this is the sum of an
    // earlier request or bon.
    a.sum = static_cast<std::uint32_t>(last_sum_);
    return a;
  };
  if (table < kFirst) return answer(8, 2);
  if (table > 60) return answer(9, 3);
  if (table > kLast) return answer(13, 7);
  Entry& e = entries_[static_cast<std::size_t>(table - kFirst)];
  if (e.waiter != 0 && e.waiter != waiter) {
    a.waiter = e.waiter;
    return answer(5, 1);
  }
  if (e.waiter == 0) {
    last_sum_ = e.sum;
    if (!open) return answer(14, 14);
    e.waiter = waiter;
    return answer(7, 5);
  }
  last_sum_ = e.sum;
  return e.sum == 0 ? answer(4, 8) : answer(0, 0);
}

}  // namespace sim
