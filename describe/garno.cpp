/*
 * Puts a GARNO 4 text into one line of words. garno_meaning() reads node and type from the first
 * four characters, then words the message itself or passes the text to a helper for its type.
 * Figures are taken from fixed columns through field() and amount_field(), so a column changed in
 * one place must agree with its neighbours. parse_garno_bon() alone returns values instead of
 * words, and bon_meaning() builds on it.
 */
#include "describe/garno.h"

#include "describe/text.h"

namespace describe {
namespace {

using namespace bon_flags;

// Indexed by the low bit of the sub-kind: 42 is even and means day, 43 is odd and means month.
constexpr const char* kPeriod[2] = {"day", "month"};
// Indexed by the low three flag bits, so all eight entries must exist; the lookup has no range
// check.
constexpr const char* kKinds[8] = {"empty record",   "side dish",        "department",
                                   "article",        "extended article", "drink",
                                   "unknown kind 6", "unknown kind 7"};
constexpr const char* kStatus[16] = {
    "table with its sum",     "status 1",           "table held outside",
    "no table number",        "table empty",        "held by a waiter",
    "table memory full",      "table newly opened", "table number too small",
    "table number too large", "guest test error",   "guest timeout",
    "table number",           "table locked",       "table not allowed",
    "table blocked"};
constexpr const char* kOperations[4] = {"clear the data of", "clear", "block", "unblock"};
constexpr const char* kSpecialRows[5] = {"storno", "cheque", "credit card", "booked in",
                                         "booked out"};

int field(std::string_view text, std::size_t pos, std::size_t width) {
  // A field that cannot be read becomes 0 and looks the same as a real 0.
  return static_cast<int>(decimal(text, pos, width).value_or(0));
}
std::uint32_t amount_field(std::string_view text, std::size_t pos) {
  return static_cast<std::uint32_t>(decimal(text, pos, 8).value_or(0));
}

std::string bon_meaning(std::string_view text) {
  const auto bon = parse_garno_bon(text);
  if (!bon || !bon->flags_hex) return "bon record, cut short";
  const std::uint32_t f = bon->flags;
  const int node = bon->node;
  // From 16 up the number stands for a group, counted in sixteens: 32 is group 2, while 15 is
  // still node 15.
  std::string out = (f & kCredit) ? format("credit record to %s %d", node >= 16 ? "group" : "node",
                                           node >= 16 ? node / 16 : node)
                                  : std::string("bon record");
  out += format(", %s: waiter %d, department %d, table %d, %d x PLU %d, %s", kKinds[f & 7],
                bon->waiter, bon->department, bon->table, bon->quantity, bon->plu,
                amount(bon->amount).c_str());
  // Bits 3 and 4 hold the price level less one, and the first level is not mentioned. Flags of 0B
  // hex give kind 3, "article", and "price 2".
  if ((f >> 3 & 3) != 0) out += format(", price %u", (f >> 3 & 3) + 1);
  if (f & kFollowUp) out += ", follow-up bon";
  if (f & kHouse) out += ", house bon";
  if (f & kStorno) out += ", storno bon";
  if (f & kExtraStorno) out += ", extra storno";
  if (bon->counter) out += format(", counter %d", *bon->counter);
  return out;
}

std::string report_meaning(int sub, std::string_view text) {
  const int period = sub & 1 ? 1 : 0;
  if (sub == 42 || sub == 43) {
    std::uint64_t sums[4] = {};
    // Twenty departments of four 8-digit amounts, 32 characters each, start at column 10 and end
    // at 650, where the special rows begin. Each of the four columns is summed over the
    // departments.
    for (std::size_t d = 0; d < 20; ++d) {
      for (std::size_t c = 0; c < 4; ++c) sums[c] += amount_field(text, 10 + 32 * d + 8 * c);
    }
    std::string out = format("department report, %s: sums", kPeriod[period]);
    for (const std::uint64_t s : sums) out.append(" ").append(amount(static_cast<std::int64_t>(s)));
    for (std::size_t k = 0; k < 5; ++k) {
      out += format("; %s", kSpecialRows[k]);
      for (std::size_t c = 0; c < 4; ++c) {
        out.append(" ").append(amount(amount_field(text, 650 + 32 * k + 8 * c)));
      }
    }
    return out;
  }
  if (sub == 44 || sub == 45) {
    std::string out = format("waiter report, %s:", kPeriod[period]);
    if (text.size() <= 10) return out + " no waiters";
    // Each waiter takes 19 characters, a 3-digit number and two 8-digit amounts, so entries start
    // at 10, 29, 48 and so on.
    for (std::size_t pos = 10; pos < text.size(); pos += 19) {
      out += format(" waiter %d %s/%s;", field(text, pos, 3),
                    amount(amount_field(text, pos + 3)).c_str(),
                    amount(amount_field(text, pos + 11)).c_str());
    }
    // Removes the last semicolon; the loop has run at least once, as the text is longer than 10.
    out.pop_back();
    return out;
  }
  // Sub-kinds 46 and 47 are left. Twenty amounts of 8 digits run from column 10 to 170, where the
  // five special ones follow.
  std::uint64_t sum = 0;
  for (std::size_t d = 0; d < 20; ++d) sum += amount_field(text, 10 + 8 * d);
  std::string out = format("departments of waiter %d, %s: sum %s", field(text, 6, 4),
                           kPeriod[period], amount(static_cast<std::int64_t>(sum)).c_str());
  for (std::size_t k = 0; k < 5; ++k) {
    out += format("; %s %s", kSpecialRows[k], amount(amount_field(text, 170 + 8 * k)).c_str());
  }
  return out;
}

std::string type5_meaning(std::string_view text) {
  const auto sub = decimal(text, 4, 2);
  if (!sub) return "type 05 without a sub-kind";
  const int period = *sub & 1 ? 1 : 0;
  switch (*sub) {
    case 13:
      // Query and answer share a sub-kind and are told apart by length: a text with nothing past
      // column 10 is the query.
      if (text.size() <= 10) return "version query";
      return format("version answer: \"%s\", node %d, count %d",
                    std::string(text.substr(10, 20)).c_str(), field(text, 30, 2),
                    field(text, 32, 2));
    case 42:
    case 43:
      if (text.size() <= 10) return format("query: department totals, %s", kPeriod[period]);
      return report_meaning(static_cast<int>(*sub), text);
    case 44:
    case 45:
      // The limit is 6 here, not 10: a text of 7 to 10 characters is already an answer, which
      // report_meaning() words as "no waiters".
      if (text.size() <= 6) return format("query: all waiters, %s", kPeriod[period]);
      return report_meaning(static_cast<int>(*sub), text);
    case 46:
    case 47:
      if (text.size() <= 10) {
        return format("query: departments of waiter %d, %s", field(text, 6, 4), kPeriod[period]);
      }
      return report_meaning(static_cast<int>(*sub), text);
    default:
      return format("type 05, sub-kind %lu", *sub);
  }
}

std::string type6_meaning(std::string_view text) {
  const auto sub = decimal(text, 4, 2);
  if (!sub) return "type 06 without a sub-kind";
  // Worked out for every sub-kind but used only by 42 to 47; 55 and 56 name their period
  // themselves.
  const char* period = kPeriod[*sub & 1 ? 1 : 0];
  switch (*sub) {
    case 42:
    case 43:
      return format("delete the department totals, %s", period);
    case 44:
    case 45:
      return format("delete all waiters, %s", period);
    case 46:
    case 47:
      return format("delete waiter %d, %s", field(text, 6, 4), period);
    case 55:
      return "delete everything, day";
    case 56:
      return "delete everything, month";
    case 57:
      return "delete the extra-storno data";
    default:
      return format("type 06, sub-kind %lu", *sub);
  }
}

}  // namespace

std::optional<GarnoBon> parse_garno_bon(std::string_view text) {
  // 41 is the end of the amount, which starts at column 33 and has 8 digits, so every field but
  // the counter is present.
  if (text.size() < 41) return std::nullopt;
  GarnoBon b;
  b.node = field(text, 0, 2);
  b.flags_hex = true;
  for (std::size_t i = 0; i < 4; ++i) {
    // Eight hex digits from column 4 make four bytes, the first ending up highest. One unreadable
    // byte counts as 0 and leaves flags_hex false for good, which bon_meaning() reports as cut
    // short.
    const auto byte = hex_byte(text.substr(4), i);
    b.flags_hex = b.flags_hex && byte.has_value();
    b.flags = b.flags << 8 | byte.value_or(0);
  }
  b.waiter = field(text, 12, 3);
  b.department = field(text, 15, 3);
  b.table = field(text, 18, 5);
  b.quantity = field(text, 23, 5);
  b.plu = field(text, 28, 5);
  b.amount = amount_field(text, 33);
  // The counter is optional: it needs three more characters, and without them it stays unset
  // rather than 0.
  if (text.size() >= 44) b.counter = field(text, 41, 3);
  return b;
}

std::string garno_meaning(std::string_view text) {
  const auto node = decimal(text, 0, 2);
  const auto type = decimal(text, 2, 2);
  if (!node || !type) return "not a GARNO 4 message";
  // Tested before the type. From block_meaning() this is reached only when 55 is not followed by
  // 40 at the head, as in 5541.
  if (*node == 55) return "a TOLV message";
  switch (*type) {
    case 5:
      return type5_meaning(text);
    case 6:
      return type6_meaning(text);
    case 7:
      return bon_meaning(text);
    case 9: {
      const auto op = decimal(text, 6, 2);
      // An unreadable column 4 field also differs from 12 and is refused. The limit of 3 keeps the
      // index within kOperations.
      if (decimal(text, 4, 2) != 12u || !op || *op > 3) return "type 09, unknown operation";
      return format("table data: %s table %d, waiter %d", kOperations[*op], field(text, 12, 5),
                    field(text, 8, 4));
    }
    case 13: {
      const int mode = field(text, 4, 2);
      // Any mode other than 0 and 1 is worded as the second variant.
      return format("table request, %s: waiter %d, table %d",
                    mode == 0   ? "test"
                    : mode == 1 ? "open"
                                : "open (second variant)",
                    field(text, 6, 3), field(text, 9, 5));
    }
    case 18:
      return "bon query";
    case 19:
      return "no bons";
    case 21: {
      const int status = field(text, 4, 2);
      // Two digits can reach 99 but the table has 16 entries, so the test must come before the
      // lookup.
      return format("table answer: status %d (%s), waiter %d, table %d, sum %s", status,
                    status < 16 ? kStatus[status] : "unknown", field(text, 6, 3), field(text, 9, 5),
                    amount(amount_field(text, 14)).c_str());
    }
    default:
      return format("unknown message type %02lu", *type);
  }
}

}  // namespace describe
