// What the station's table memory should hold, kept from what this device
// has delivered to it, so that a terminal can check each table answer the
// station gives. The station keeps, for the tables 10 to 50, the waiter who
// holds each one and the sum booked on it; it books the amounts of bon
// records and bookings and decides table requests from that memory (in its
// automatic answer mode). Its answer also carries the last sum it worked
// with where the decision sets none.
#pragma once
#include <array>
#include <cstdint>

namespace sim {

struct TableAnswer {
  int status = 0;
  int waiter = 0;
  std::uint32_t sum = 0;  // as the 32 bits the station sends
  bool operator==(const TableAnswer&) const = default;
};

class StationTables {
 public:
  // An amount booked for a table by a waiter: a free table becomes his, one
  // of his grows, one of another waiter's and one outside the memory stay.
  void book(int table, int waiter, std::int32_t amount);
  // A bon record the station decoded: its amount is the station's last sum.
  void bon_amount(std::int32_t amount) { last_sum_ = amount; }

  // The station's answer to a GARNO 4 table request (mode 0 only tests) and
  // to a TOLV 500 one (which always opens a free table); both change the
  // memory as the station does.
  TableAnswer garno_request(int mode, int waiter, int table);
  TableAnswer tolv_request(int waiter, int table);

 private:
  struct Entry {
    int waiter = 0;
    std::int32_t sum = 0;
  };
  enum class Numbering { Garno, Tolv };
  TableAnswer decide(Numbering n, bool open, int waiter, int table);

  static constexpr int kFirst = 10, kLast = 50;
  std::array<Entry, kLast - kFirst + 1> entries_{};
  std::int32_t last_sum_ = 0;
};

}  // namespace sim
