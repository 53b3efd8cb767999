// The bit rates a PC's serial port can run at: its 8250 divides 115200 by
// a whole number from 1 to 65535. Both programs take a start rate on the
// command line and refuse one that no divisor gives.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace paths {

// The divisor that gives `rate` exactly (115200 / divisor, the fraction
// dropped), 0 where none does.
std::uint16_t rate_divisor(long rate);
// `text` as a rate of the UART, or false with `error` saying why, with the
// nearest rates that are ("12345 is not a rate of the serial port: 115200
// divided by a whole number; the nearest are 11520 and 12800").
bool parse_rate(std::string_view text, std::uint32_t& rate, std::string& error);

}  // namespace paths
