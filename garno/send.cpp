/*
 * Writes outgoing texts into the shared station::tbuff and returns the result of serial::tx_lsv2.
 * Each send overwrites the text before it, and a text longer than the buffer is cut.
 */
#include <cstdarg>
#include <cstdio>

#include "garno/internal.h"
#include "serial/lsv2.h"
#include "station/state.h"

namespace garno {

std::int16_t send_text(const char* text) {
  std::snprintf(station::tbuff, sizeof station::tbuff, "%s", text);
  return serial::tx_lsv2(station::tbuff);
}

std::int16_t send_formatted(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(station::tbuff, sizeof station::tbuff, format, args);
#pragma GCC diagnostic pop
  va_end(args);
  return serial::tx_lsv2(station::tbuff);
}

}  // namespace garno
