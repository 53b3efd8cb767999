/*
 * Decodes a TOLV text into bytes and words it by the code in byte 4 and the place of 0x55. With
 * 0x55 in byte 0, bookings and table requests name their terminal in bytes 2 and 3; with 0x55 in
 * byte 2, acknowledgements and table answers name it in bytes 0 and 1. Credits and clear commands
 * need 0x55 in both places.
 */
#include "describe/tolv.h"

#include <cstdint>

#include "describe/text.h"

namespace describe {
namespace {

// Indexed by the status byte of a table answer, so the order matters; tolv_meaning checks the
// bound of 9.
constexpr const char* kStatus[9] = {"table with its sum",
                                    "held by another waiter",
                                    "table number too small",
                                    "table number too large",
                                    "not allowed",
                                    "table newly opened",
                                    "table memory full",
                                    "table locked",
                                    "table empty"};

}  // namespace

std::optional<std::string> tolv_bytes(std::string_view text) {
  std::string out;
  // A last character without a partner is left out: "55B" gives the single byte 0x55.
  for (std::size_t i = 0; 2 * i + 1 < text.size(); ++i) {
    const auto b = hex_byte(text, i);
    if (!b) return std::nullopt;
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

unsigned tolv_byte(const std::string& b, std::size_t i) {
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed.
  return i < b.size() ? static_cast<std::uint8_t>(b[i]) : 0u;
}

unsigned tolv_word(const std::string& b, std::size_t i) {
  return tolv_byte(b, i) | tolv_byte(b, i + 1) << 8;
}

std::string tolv_meaning(std::string_view text) {
  const auto bytes = tolv_bytes(text);
  // The code in byte 4 must exist; fields after it may be missing and then read 0.
  if (!bytes || bytes->size() < 5) return "not a TOLV message";
  const std::string& b = *bytes;
  const auto at = [&b](std::size_t i) { return tolv_byte(b, i); };
  const auto word = [&b](std::size_t i) { return tolv_word(b, i); };
  const unsigned code = at(4);
  if (at(0) == 0x55 && code == 0xB5) {
    return format("booking of terminal %02X %02X: waiter %u, table %u, %u x PLU %u", at(2), at(3),
                  at(6), word(11), word(9), word(7));
  }
  if (at(0) == 0x55 && code == 0xC9) {
    return format("table request of terminal %02X %02X: waiter %u, table %u", at(2), at(3), at(6),
                  word(7));
  }
  if (at(2) == 0x55 && code == 0x05 && b.size() == 5) {
    return format("booking acknowledged, to terminal %02X %02X", at(0), at(1));
  }
  if (at(2) == 0x55 && code == 0xCA) {
    const unsigned status = at(7);
    // The low word comes first. Read as signed below, the bytes 1E FB FF FF are -1250, shown as
    // "-12,50".
    const std::uint32_t sum = word(8) | static_cast<std::uint32_t>(word(10)) << 16;
    return format("table answer to terminal %02X %02X: waiter %u, status %u (%s), sum %s", at(0),
                  at(1), at(6), status, status < 9 ? kStatus[status] : "unknown",
                  amount(static_cast<std::int32_t>(sum)).c_str());
  }
  if (at(0) == 0x55 && at(2) == 0x55 && (code == 0xDE || code == 0xDF)) {
    return format("credit %s: waiter %u, PLU %u, quantity %u", code == 0xDE ? "count-up" : "cancel",
                  at(6), word(7), word(9));
  }
  // Byte 6 must be present, since a missing one would read 0 and pass for the day's totals.
  if (at(0) == 0x55 && at(2) == 0x55 && code == 0x94 && b.size() >= 7) {
    return at(6) == 0x80 ? "clear the month's totals" : "clear the day's totals";
  }
  return format("TOLV message with code %02X", code);
}

}  // namespace describe
