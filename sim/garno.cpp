/*
 * Plays the station's peer: on_message reads fixed-width fields, picks a branch by type and either
 * queues an answer with send_block or changes the accounts and tables. Delivery drives the rest:
 * on_delivered moves through the stock of bons and keeps station_, a model of the station's
 * tables, up to date. on_tick sends one scripted terminal message a turn; a delivered table
 * request leaves an expected answer, which check_table_answer compares or on_tick drops when its
 * time runs out.
 */
#include "sim/garno.h"

#include <algorithm>

#include "sim/text.h"

namespace sim {
namespace {

// The node's version answer: version text of exactly 20 characters, node, count.
constexpr const char* kVersionAnswer = "0005130001GARNO-4 SIMUL. V1.000101";

using namespace describe::bon_flags;

// Wraps a total at eight digits, 99999999 + 1 giving 0, so that it fits the %08lu fields of the
// reports.
std::uint32_t eight_digits(std::uint64_t v) { return static_cast<std::uint32_t>(v % 100000000u); }
unsigned long ul(std::uint32_t v) { return static_cast<unsigned long>(v); }

int field(std::string_view text, std::size_t pos, std::size_t width) {
  return static_cast<int>(decimal(text, pos, width).value_or(0));
}
std::uint32_t amount_field(std::string_view text, std::size_t pos) {
  return static_cast<std::uint32_t>(decimal(text, pos, 8).value_or(0));
}

}  // namespace

// The widths are minimums, not limits: waiter 1000 would print four digits and shift the fields
// after it, so values must fit their columns.
std::string garno_bon(int node, std::uint32_t flags, int waiter, int department, int table,
                      int quantity, int plu, std::uint32_t amount) {
  return format("%02d07%08lX%03d%03d%05d%05d%05d%08lu", node, ul(flags), waiter, department, table,
                quantity, plu, ul(amount));
}

// The accounts -----------------------------------------------------------

GarnoAccounts::GarnoAccounts() {
  // Month figures are 23 times the day's: department 1 starts with 1250 and 28750. Departments 7
  // to 20 stay zero.
  for (int p = 0; p < 2; ++p) {
    Period& period = periods_[static_cast<std::size_t>(p)];
    const std::uint32_t scale = p == 0 ? 1 : 23;
    for (std::uint32_t d = 0; d < 6; ++d) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        period.departments[d][c] = ((d + 1) * 1250 + c * 310) * scale;
      }
    }
    for (std::uint32_t k = 0; k < 5; ++k) {
      for (std::uint32_t c = 0; c < 4; ++c) period.special[k][c] = ((k + 1) * 150 + c * 10) * scale;
    }
    for (std::uint32_t w = 1; w <= 3; ++w) {
      Waiter& waiter = period.waiters[static_cast<int>(w)];
      for (std::uint32_t d = 0; d < 4; ++d) {
        waiter.departments[d] = (w * 1000 + d * 240) * scale;
        waiter.summ += waiter.departments[d];
      }
      waiter.bedg = waiter.summ / 10;
      for (std::uint32_t k = 0; k < 5; ++k) waiter.special[k] = (w * 50 + k * 5) * scale;
    }
  }
}

// Zero rows are sent too, so the length is fixed: 10 characters of head, 20 x 4 x 8 for
// departments and 5 x 4 x 8 for special rows, 810 in all.
std::string GarnoAccounts::department_report(int period) const {
  const Period& p = periods_[static_cast<std::size_t>(period)];
  std::string out = format("%02d05%02d0000", GarnoNode::kNode, 42 + period);
  for (const Row& row : p.departments) {
    for (const std::uint32_t v : row) out += format("%08lu", ul(v));
  }
  for (const Row& row : p.special) {
    for (const std::uint32_t v : row) out += format("%08lu", ul(v));
  }
  return out;
}

std::string GarnoAccounts::waiter_report(int period) const {
  const Period& p = periods_[static_cast<std::size_t>(period)];
  std::string out = format("%02d05%02d0000", GarnoNode::kNode, 44 + period);
  for (const auto& [number, w] : p.waiters) {
    out += format("%03d%08lu%08lu", number % 1000, ul(w.summ), ul(w.bedg));
  }
  return out;
}

// An unknown waiter gets a report of zeros in the same length, 210 characters, and no account is
// made for it.
std::string GarnoAccounts::waiter_departments(int period, int waiter) const {
  const Period& p = periods_[static_cast<std::size_t>(period)];
  const auto it = p.waiters.find(waiter);
  const Waiter none;
  const Waiter& w = it == p.waiters.end() ? none : it->second;
  std::string out = format("%02d05%02d%04d", GarnoNode::kNode, 46 + period, waiter % 10000);
  for (const std::uint32_t v : w.departments) out += format("%08lu", ul(v));
  for (const std::uint32_t v : w.special) out += format("%08lu", ul(v));
  return out;
}

// Books into day and month alike. A department outside 1..20 has no row, yet the waiter's summ
// still grows; an unknown waiter gets an account here. bedg and the special rows stay as they are.
void GarnoAccounts::book(int department, int waiter, std::uint32_t amount) {
  for (Period& p : periods_) {
    if (department >= 1 && department <= 20) {
      auto& v = p.departments[static_cast<std::size_t>(department - 1)][0];
      v = eight_digits(std::uint64_t{v} + amount);
    }
    Waiter& w = p.waiters[waiter];
    w.summ = eight_digits(std::uint64_t{w.summ} + amount);
    if (department >= 1 && department <= 20) {
      auto& v = w.departments[static_cast<std::size_t>(department - 1)];
      v = eight_digits(std::uint64_t{v} + amount);
    }
  }
}

void GarnoAccounts::delete_departments(int period) {
  Period& p = periods_[static_cast<std::size_t>(period)];
  p.departments = {};
  p.special = {};
}

void GarnoAccounts::delete_waiters(int period) {
  periods_[static_cast<std::size_t>(period)].waiters.clear();
}

void GarnoAccounts::delete_waiter(int period, int waiter) {
  periods_[static_cast<std::size_t>(period)].waiters.erase(waiter);
}

// The node's tables ------------------------------------------------------

TableAnswer GarnoTables::request(int mode, int waiter, int table) {
  TableAnswer a;
  a.waiter = waiter;
  if (table <= 0) {
    a.status = 3;
    return a;
  }
  Table& t = tables_[table];
  a.sum = t.sum;
  // The order of the tests decides the status: a block is reported even to the holder. On a free
  // table mode 0 only asks, while other modes take it. For table 14, held by waiter 2 with 2840
  // from the stock, waiter 1 gets status 5, waiter 2 and that sum.
  if (t.blocked) {
    a.status = 15;
  } else if (t.waiter != 0 && t.waiter != waiter) {
    a.status = 5;
    a.waiter = t.waiter;
  } else if (t.waiter == waiter) {
    a.status = t.sum == 0 ? 4 : 0;
  } else if (mode == 0) {
    a.status = 14;
  } else {
    t.waiter = waiter;
    a.status = 7;
  }
  return a;
}

void GarnoTables::book(int table, int waiter, std::uint32_t amount) {
  if (table <= 0) return;
  Table& t = tables_[table];
  if (t.waiter == 0) t.waiter = waiter;
  if (t.waiter == waiter) t.sum = eight_digits(std::uint64_t{t.sum} + amount);
}

// Clearing the data keeps holder and block, so the holder of an unblocked table next gets status
// 4; clearing the table resets all three. Other values of op change nothing.
void GarnoTables::operation(int op, int table) {
  Table& t = tables_[table];
  switch (op) {
    case 0:
      t.sum = 0;
      break;
    case 1:
      t = {};
      break;
    case 2:
      t.blocked = true;
      break;
    case 3:
      t.blocked = false;
      break;
  }
}

// The node ---------------------------------------------------------------

namespace {

struct Terminal {
  bool request;
  int mode;  // of a request
  int table;
  std::uint32_t flags;  // of a bon: the record kind
  int quantity, plu;
  std::uint32_t price;
};

// What the terminal sends, one message a turn, round and round.
constexpr Terminal kTerminal[] = {
    {true, 1, 33, 0, 0, 0, 0},      // opens the table
    {false, 0, 33, 3, 2, 42, 350},  // two articles on it
    {true, 1, 33, 0, 0, 0, 0},      // its sum
    {false, 0, 33, 5, 1, 7, 250},   // a drink
    {true, 0, 34, 0, 0, 0, 0},      // tests a table nobody opened
    {true, 1, 33, 0, 0, 0, 0},
};

}  // namespace

GarnoNode::GarnoNode(Log& log, Timing timing, int terminal_seconds, Millis start)
    : BlockDevice(log, timing), timing_(timing) {
  // The bons the node's own terminals booked: a few kinds, a storno, a house bon.
  stock_ = {
      garno_bon(kNode, 0x03, 1, 1, 12, 2, 101, 900),
      garno_bon(kNode, 0x05, 1, 2, 12, 3, 205, 840),
      garno_bon(kNode, 0x01, 1, 1, 12, 1, 7, 0),
      garno_bon(kNode, 0x02, 2, 3, 14, 1, 0, 1250),
      garno_bon(kNode, kFollowUp | 0x08 | 0x04, 2, 1, 14, 1, 1234, 1590),
      garno_bon(kNode, kStorno | 0x03, 1, 1, 12, 1, 101, 450),
      garno_bon(kNode, kHouse | 0x03, 3, 2, 20, 2, 310, 560),
  };
  // The tables, but not the accounts, start with these bons booked: table 14 gets 1250 + 1590 =
  // 2840. value() throws on a text that does not parse, so each stock entry must be a valid bon.
  for (const std::string& text : stock_) {
    const GarnoBon bon = parse_garno_bon(text).value();
    tables_.book(bon.table, bon.waiter, bon.amount);
  }
  if (terminal_seconds > 0) {
    period_ = Millis{terminal_seconds} * 1000;
    next_turn_ = start + period_;
  }
}

void GarnoNode::on_message(const std::string& text, Millis now) {
  const auto node = decimal(text, 0, 2);
  const auto type = decimal(text, 2, 2);
  if (!node || !type || *node == 55) return;
  const int sub = field(text, 4, 2);
  switch (*type) {
    case 18:
      answer_bon_query();
      break;
    case 5:
      // Reports share type 05 and the sub numbers 42 to 47 with their queries; only a text of ten
      // characters at most is taken as a query.
      if (sub == 13 && text.size() <= 10) {
        send_block(kVersionAnswer);
      } else if (sub >= 42 && sub <= 47 && text.size() <= 10) {
        report(sub, text);
      }
      break;
    case 6: {
      // Even sub numbers mean day and odd ones month, except 55 and 56, where the difference from
      // 55 gives the period.
      const int period = sub & 1 ? 1 : 0;
      if (sub == 42 || sub == 43) accounts_.delete_departments(period);
      if (sub == 44 || sub == 45) accounts_.delete_waiters(period);
      if (sub == 46 || sub == 47) accounts_.delete_waiter(period, field(text, 6, 4));
      if (sub == 55 || sub == 56) {
        accounts_.delete_departments(sub - 55);
        accounts_.delete_waiters(sub - 55);
      }
      break;
    }
    case 7:
      take_bon(text);
      break;
    case 9:
      if (sub == 12 && text.size() >= 17) {
        tables_.operation(field(text, 6, 2), field(text, 12, 5));
      }
      break;
    case 13: {
      if (text.size() < 14) break;
      const TableAnswer a =
          tables_.request(field(text, 4, 2), field(text, 6, 3), field(text, 9, 5));
      send_block(format("%02d21%02d%03d%05d%08lu", kNode, a.status, a.waiter % 1000,
                        field(text, 9, 5), ul(a.sum)));
      break;
    }
    case 21:
      check_table_answer(text);
      break;
    default:
      break;
  }
  (void)now;
}

// One answer at a time: next_bon_ moves only on delivery, so a second query before that would
// queue the same bon twice. After the last bon the answer is a type 19 record.
void GarnoNode::answer_bon_query() {
  if (bon_queued_) {
    log_.note("bon query while the answer to the last one is still on its way: not answered");
    return;
  }
  bon_queued_ = true;
  send_block(next_bon_ < stock_.size() ? stock_[next_bon_] : format("%02d19", kNode));
}

void GarnoNode::report(int sub, const std::string& text) {
  const int period = sub & 1 ? 1 : 0;
  if (sub <= 43) {
    send_block(accounts_.department_report(period));
  } else if (sub <= 45) {
    send_block(accounts_.waiter_report(period));
  } else {
    send_block(accounts_.waiter_departments(period, field(text, 6, 4)));
  }
}

void GarnoNode::take_bon(const std::string& text) {
  const auto bon = parse_garno_bon(text);
  if (!bon) return;
  if (bon->flags & kCredit) return;  // credits are shown, not booked
  accounts_.book(bon->department, bon->waiter, bon->amount);
  tables_.book(bon->table, bon->waiter, bon->amount);
}

void GarnoNode::on_delivered(const std::string& text, bool ok, Millis now) {
  // Terminal bons and stock bons are both type 7; comparing with terminal_text_ tells them apart,
  // since their node numbers differ.
  const bool terminal = !terminal_text_.empty() && text == terminal_text_;
  const int type = field(text, 2, 2);
  if (!terminal && (type == 7 || type == 19)) {
    // The answer to a bon query; a record that did not get through is sent
    // again at the next query.
    bon_queued_ = false;
    if (ok && next_bon_ < stock_.size() && text == stock_[next_bon_]) ++next_bon_;
  }
  // A lost terminal message is not repeated: step_ has already moved on, and an empty
  // terminal_text_ lets the next turn start.
  if (!ok) {
    if (terminal) terminal_text_.clear();
    return;
  }
  // What the station does with what it got.
  if (const auto bon = type == 7 ? parse_garno_bon(text) : std::nullopt) {
    // Only delivered bons reach station_, so that it holds what the station can know. The low
    // three bits are the kind: 0x05 is booked on the table, 0x01 is not.
    const auto a = static_cast<std::int32_t>(bon->amount);
    station_.bon_amount(a);
    const unsigned kind = bon->flags & 7;
    if (kind >= 2 && kind <= 5) station_.book(bon->table, bon->waiter, a);
  }
  if (terminal) {
    // The expected answer is worked out on delivery, after the bons delivered before it. At 9600
    // baud the wait is 1000 + 103 + 2000 = 3103 ms.
    if (type == 13) {
      expected_ = station_.garno_request(field(text, 4, 2), field(text, 6, 3), field(text, 9, 5));
      expected_table_ = field(text, 9, 5);
      answer_due_ = now + timing_.answer_after(30) + 2000;
    }
    terminal_text_.clear();
  }
}

void GarnoNode::check_table_answer(const std::string& text) {
  if (!expected_) {
    log_.note("table answer nobody asked for");
    return;
  }
  const TableAnswer got{field(text, 4, 2), field(text, 6, 3), amount_field(text, 14)};
  const TableAnswer want = *expected_;
  expected_.reset();
  answer_due_ = kNever;
  // An unreadable field counts as 0 and could match an expected 0, hence the test for the full 22
  // characters.
  if (got == want && field(text, 9, 5) == expected_table_ && text.size() >= 22) {
    log_.note("terminal: table answer as expected");
  } else {
    log_.note(
        format("terminal: table answer differs: expected status %d, waiter %d, table %d, "
               "sum %s",
               want.status, want.waiter, expected_table_, amount(want.sum).c_str()));
  }
}

void GarnoNode::on_tick(Millis now) {
  // The timeout goes first, so a turn due in the same tick finds the terminal free.
  if (expected_ && now >= answer_due_) {
    log_.note("terminal: no table answer from the station");
    expected_.reset();
    answer_due_ = kNever;
  }
  if (period_ == 0 || now < next_turn_) return;
  // A turn that falls due while the terminal is busy is skipped, not made up: next_turn_ moves on
  // but step_ does not.
  next_turn_ = now + period_;
  if (expected_ || !terminal_text_.empty()) return;  // still busy with the last turn
  const Terminal& t = kTerminal[step_];
  step_ = (step_ + 1) % std::size(kTerminal);
  terminal_text_ =
      t.request ? format("%02d13%02d%03d%05d", kTerminalNode, t.mode, kTerminalWaiter, t.table)
                : garno_bon(kTerminalNode, t.flags, kTerminalWaiter, 1, t.table, t.quantity, t.plu,
                            t.price * static_cast<std::uint32_t>(t.quantity));
  send_block(terminal_text_);
}

// kNever is the largest Millis, so min picks the other time, or kNever when neither is set.
Millis GarnoNode::schedule() const { return std::min(next_turn_, answer_due_); }

}  // namespace sim
