/*
 * Puts one KAV record into words. kav_meaning first settles the letters that read the same from
 * either side, then hands the rest to the function for the sending side. Fields sit at fixed
 * positions, and one that is cut short or not a number reads 0.
 */
#include "describe/kav.h"

namespace describe {
namespace {

// The record must not be empty, since r[0] is read at once; kav_meaning sees to that.
std::string station_record(std::string_view r) {
  switch (r[0]) {
    case '@':
      return format("table record: table %u, waiter %u", digits(r, 1, 3), digits(r, 4, 3));
    case 'K':
      // Length alone tells the two layouts apart: "K00120345" is quantity 12 of PLU 345, "K0345"
      // just PLU 345.
      if (r.size() == 9) {
        return format("credit count-up: quantity %u, PLU %u", digits(r, 1, 4), digits(r, 5, 4));
      }
      return format("credit count-up: PLU %u", digits(r, 1, 4));
    default:
      if (r[0] < '0' || r[0] > '9') return "not a KAV record";
      return format("data record: waiter %u, PLU %u, table %u", digits(r, 0, 2), digits(r, 2, 4),
                    digits(r, 6, 3));
  }
}

std::string device_record(std::string_view r) {
  switch (r[0]) {
    case '@':
      // Waiter 0, or a missing one, means clear: "@01205" opens table 12 for waiter 5, "@01200"
      // clears it.
      return digits(r, 4, 2)
                 ? format("open table %u for waiter %u", digits(r, 1, 3), digits(r, 4, 2))
                 : format("clear table %u", digits(r, 1, 3));
    case 'A':
      return format("release waiter %u", digits(r, 1, 3));
    case 'B':
      return format("block waiter %u", digits(r, 1, 3));
    case 'C':
      return format("delete waiter %u", digits(r, 1, 3));
    case 'T':
      // Here the waiter stands before the table: "T0050121" opens table 12 for waiter 5.
      return format("%s table %u, waiter %u", digits(r, 7, 1) ? "open" : "clear", digits(r, 4, 3),
                    digits(r, 1, 3));
    case 'W':
      return format("%s waiter %u", digits(r, 4, 1) ? "release" : "block", digits(r, 1, 3));
    default:
      return "not a KAV record";
  }
}

}  // namespace

std::string kav_meaning(std::string_view r, From from) {
  if (r.empty()) return "no record";
  switch (r[0]) {
    case 'E':
      return "poll";
    case 'R':
      return "check right";
    case 'F':
    case 'f':
      return "check wrong";
    // Credits read the same whichever side sends them.
    case 'S':
      return format("credit cancel: PLU %u", digits(r, 1, 4));
    case 'Q':
    case 'q':
      return format("automatic credit %s: waiter %u, PLU %u", r[0] == 'Q' ? "count-up" : "cancel",
                    digits(r, 1, 3), digits(r, 4, 3));
    default:
      return from == From::kStation ? station_record(r) : device_record(r);
  }
}

std::string kav_check(std::uint8_t got, std::uint8_t want) {
  return got == want ? format(", check %02X right", got)
                     : format(", check %02X wrong (%02X)", got, want);
}

}  // namespace describe
