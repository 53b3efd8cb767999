// The table memory of the station standing in for the central controller:
// for every table the waiter who holds it and the sum booked on it. Bons of
// GARNO 4 nodes and TOLV 500 terminals are booked into it, and the table
// requests of both are answered from it, or with the status forced by
// garno::timode. The two families number the same answers differently.
#pragma once
#include <cstdint>

namespace garno {

struct TIDEF {
  std::int16_t kel;   // waiter who holds the table; 0 = free
  std::int32_t summ;  // sum booked on it, in hundredths
};

// Tables 10 to 50; entry i belongs to table i + 10. Written by tisch_add,
// tisch_decide and clear_tables only.
inline constexpr std::int16_t kFirstTable = 10;
inline constexpr std::int16_t kLastTable = 50;
inline constexpr int kTableCount = kLastTable - kFirstTable + 1;
extern TIDEF tis[kTableCount];

// Forced answer status by timode (1..9; entry 0 is not used): tiatab for
// GARNO 4 table answers, tia500 for TOLV 500.
extern const std::int16_t tiatab[10];
extern const std::int16_t tia500[10];

// Books `amount` on `tisch` for waiter `kel`: onto a table he holds, or one
// that is free (which he then holds); a table held by another waiter or
// outside the memory is left alone.
void tisch_add(std::int16_t tisch, std::int16_t kel, std::int32_t amount);

enum class Numbering { Garno4, Tolv500 };

struct TableRequest {
  std::int16_t kel;    // the waiter who asks
  std::int16_t tisch;  // the table he asks for
  // GARNO 4: a free table becomes his, else it is only tested. A TOLV 500
  // request always opens one.
  bool open;
};

struct TableAnswer {
  std::int16_t status;  // in the request's numbering
  // The waiter of the answer: the holder when another waiter holds the
  // table, the requester plus one for a forced "besetzt", else the requester.
  std::int16_t kel;
  bool has_summ;      // false where a table is refused for its number or its holder
  std::int32_t summ;  // the table's sum
};

// The answer to a table request, from the table memory or as garno::timode
// forces it; a table opened for the waiter is booked as his.
TableAnswer tisch_decide(Numbering numbering, const TableRequest& request);

// Every table free with sum 0, as at start.
void clear_tables();

}  // namespace garno
