// MIRAX records in words: the poll and its answers, bon records (14
// digits: waiter, table, article, quantity, kind), table records, credits
// and the clear-day record. "F" says something else from each side.
#pragma once
#include <string>
#include <string_view>

#include "describe/text.h"

namespace describe {

std::string mirax_meaning(std::string_view record, From from);

}  // namespace describe
