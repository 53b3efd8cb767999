/*
 * Picks the wording of a MIRAX record by its first character, then reads its fields at fixed
 * positions; a field cut short or not a number reads 0.
 */
#include "describe/mirax.h"

namespace describe {

std::string mirax_meaning(std::string_view r, From from) {
  if (r.empty()) return "no record";
  switch (r[0]) {
    case 'E':
      return "poll";
    case 'R':
      return "acknowledgement";
    case 'F':
      return from == From::kDevice ? "no bon record left" : "other answer";
    case '@':
      return digits(r, 4, 3) == 0 ? format("table record: clear table %u", digits(r, 1, 3))
                                  : format("table record: open table %u for waiter %u",
                                           digits(r, 1, 3), digits(r, 4, 3));
    case 'K':
    case 'S':
      return format("credit %s: count %u, waiter %u", r[0] == 'K' ? "count-up" : "cancel",
                    digits(r, 1, 3), digits(r, 4, 3));
    case 'C':
      return r == "CYZ" ? "clear the day" : "clear record, not CYZ";
    default:
      if (r[0] < '0' || r[0] > '9') return "not a MIRAX record";
      // "00501201230020" splits into waiter 5, table 12, PLU 123, quantity 2 and kind 0, a bon
      // record. A missing kind digit also reads 0, so a short record is not called a storno.
      return format("%s: waiter %u, table %u, %u x PLU %u",
                    digits(r, 13, 1) ? "storno" : "bon record", digits(r, 0, 3), digits(r, 3, 3),
                    digits(r, 10, 3), digits(r, 6, 4));
  }
}

}  // namespace describe
