// A GARNO 4 node on the block protocol, as the station's peer: it answers
// the bon query from a stock of bon records (then with "no bons"), the
// version query, the report queries with reports of full length from its
// own accounts, and table requests from its own tables; it takes deletions,
// bons, credits and table data operations into those accounts and tables.
// With a terminal period it also plays a terminal that, every so many
// seconds, sends a table request or a bon record and checks the station's
// table answer against what the station's table memory must hold.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "describe/garno.h"
#include "sim/blocks.h"
#include "sim/station_tables.h"

namespace sim {

using describe::garno_meaning;
using describe::GarnoBon;
using describe::parse_garno_bon;

// A bon record as a node sends it (41 characters).
std::string garno_bon(int node, std::uint32_t flags, int waiter, int department, int table,
                      int quantity, int plu, std::uint32_t amount);

// The node's day (0) and month (1) accounts: totals by department with
// the special rows, and by waiter.
class GarnoAccounts {
 public:
  GarnoAccounts();
  std::string department_report(int period) const;
  std::string waiter_report(int period) const;
  std::string waiter_departments(int period, int waiter) const;
  void book(int department, int waiter, std::uint32_t amount);
  void delete_departments(int period);
  void delete_waiters(int period);
  void delete_waiter(int period, int waiter);

 private:
  using Row = std::array<std::uint32_t, 4>;
  struct Waiter {
    std::uint32_t summ = 0, bedg = 0;
    std::array<std::uint32_t, 20> departments{};
    std::array<std::uint32_t, 5> special{};
  };
  struct Period {
    std::array<Row, 20> departments{};
    std::array<Row, 5> special{};
    std::map<int, Waiter> waiters;
  };
  std::array<Period, 2> periods_;
};

// The node's own tables: who holds each, its sum, whether it is blocked.
class GarnoTables {
 public:
  TableAnswer request(int mode, int waiter, int table);
  void book(int table, int waiter, std::uint32_t amount);
  // 0 clear the data, 1 clear the table, 2 block it, 3 unblock it.
  void operation(int op, int table);

 private:
  struct Table {
    int waiter = 0;
    std::uint32_t sum = 0;
    bool blocked = false;
  };
  std::map<int, Table> tables_;
};

class GarnoNode : public BlockDevice {
 public:
  static constexpr int kNode = 1;
  static constexpr int kTerminalNode = 2;
  static constexpr int kTerminalWaiter = 4;

  // terminal_seconds 0: no terminal.
  GarnoNode(Log& log, Timing timing, int terminal_seconds, Millis start);

 protected:
  std::string describe(const std::string& text) const override { return garno_meaning(text); }
  void on_message(const std::string& text, Millis now) override;
  void on_delivered(const std::string& text, bool ok, Millis now) override;
  void on_tick(Millis now) override;
  Millis schedule() const override;

 private:
  void answer_bon_query();
  void report(int sub, const std::string& text);
  void take_bon(const std::string& text);
  void check_table_answer(const std::string& text);

  Timing timing_;
  std::vector<std::string> stock_;
  std::size_t next_bon_ = 0;
  bool bon_queued_ = false;
  GarnoAccounts accounts_;
  GarnoTables tables_;

  // The terminal.
  Millis period_ = 0;
  Millis next_turn_ = kNever;
  std::size_t step_ = 0;
  std::string terminal_text_;  // queued, not yet delivered
  std::optional<TableAnswer> expected_;
  int expected_table_ = 0;
  Millis answer_due_ = kNever;
  StationTables station_;
};

}  // namespace sim
