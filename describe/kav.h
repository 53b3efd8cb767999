// KAV records in words, without their check character: the poll and its
// answers ("R" check right, "F" or "f" check wrong), the station's table,
// credit and data records and the device's table, waiter and credit
// records. The same letter means something else from each side.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "describe/text.h"

namespace describe {

std::string kav_meaning(std::string_view record, From from);
// A check character as the receiver found it: ", check 3A right" or
// ", check 3A wrong (3B)" with the one the record's characters give.
std::string kav_check(std::uint8_t got, std::uint8_t want);

}  // namespace describe
