// GARNO 4 texts in words, either direction: queries and their answers,
// reports, deletions, bon and credit records, table data, table requests
// and table answers with their status.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace describe {

std::string garno_meaning(std::string_view text);

// The flag bits of a bon record besides its kind (the lowest three bits).
namespace bon_flags {
inline constexpr std::uint32_t kFollowUp = 1u << 7, kStorno = 1u << 8, kExtraStorno = 1u << 9,
                               kHouse = 1u << 11, kCredit = 1u << 16;
}

// The fields of a bon record: node, type 07, flags in eight hexadecimal
// digits (the kind in the lowest three bits), waiter, department, table,
// quantity, PLU and amount; a counter may follow. A field that is not a
// number reads 0, and so does a flag byte that is not hexadecimal.
struct GarnoBon {
  int node = 0;
  std::uint32_t flags = 0;
  bool flags_hex = false;  // all eight digits of the flags are hexadecimal
  int waiter = 0, department = 0, table = 0, quantity = 0, plu = 0;
  std::uint32_t amount = 0;
  std::optional<int> counter;
};
// Nothing where the text is shorter than a bon record.
std::optional<GarnoBon> parse_garno_bon(std::string_view text);

}  // namespace describe
