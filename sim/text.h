// Small text helpers of the simulator: those it shares with the describers
// (formatting, fixed-width fields, amounts, the check characters), and how
// bytes are shown in the log.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "describe/text.h"

namespace sim {

using describe::amount;
using describe::decimal;
using describe::format;
using describe::hex_byte;
using describe::xor_of;

// Bytes as a user reads them in the log: printable ASCII as it is, every
// other byte as <XX>; a long text is cut after `limit` characters with its
// length named.
std::string shown(std::string_view bytes, std::size_t limit = 64);

}  // namespace sim
