#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "console/windows.h"
#include "mirax/internal.h"
#include "platform/conio.h"
#include "platform/events.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "station/state.h"

namespace mirax {

namespace {

constexpr int kBonLength = 14;

bool in_record(std::int16_t c) {
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case 'E':
    case '@':
    case 'K':
    case 'S':
    case 'C':
    case 'Y':
    case 'Z':
      return true;
    default:
      return false;
  }
}

// Records are told apart by their first character only.
int length_of(char first) {
  switch (first) {
    case '@':
    case 'K':
    case 'S':
      return 7;
    case 'C':
      return 3;
    default:
      return kBonLength;
  }
}

// Collects one record into rbuff from c on; a character outside the record
// ends it (the monitor has shown it), and so does a key, which stays for the
// menu. Returns the number of characters collected.
int collect(std::int16_t c) {
  int n = 0;
  station::rbuff[0] = '\0';
  if (in_record(c)) platform::events::waiting("Rest des Satzes", serial::comact);
  while (in_record(c)) {
    station::rbuff[n++] = static_cast<char>(c);
    station::rbuff[n] = '\0';
    if (n == length_of(station::rbuff[0])) break;
    c = serial::readuart();
  }
  return n;
}

// A field that does not scan (a letter where a digit belongs) keeps the
// value of the message decoded before, as do all the fields after it.
void show_bon() {
  unsigned k = u16(station::kel), t = u16(station::tisch), p = u16(station::plu),
           s = u16(station::stk), kind = u16(station::tl);
  std::sscanf(station::rbuff, "%3u%3u%4u%3u%1u", &k, &t, &p, &s, &kind);
  station::kel = std::int16_t(k);
  station::tisch = std::int16_t(t);
  station::plu = std::int16_t(p);
  station::stk = std::int16_t(s);
  station::tl = std::int16_t(kind);

  const std::int16_t lw = console::msg_open();
  platform::cprintf(station::tl != 0 ? "MIRAX: Storno Kel.%3u, Tisch %3u, Plu %4u, Stk %3u"
                                     : "MIRAX: Bon    Kel.%3u, Tisch %3u, Plu %4u, Stk %3u",
                    u16(station::kel), u16(station::tisch), u16(station::plu), u16(station::stk));
  // A line of quantity 0 is overwritten by the next one.
  platform::cputs(station::stk != 0 ? "\n\r" : "\r");
  console::msg_close(lw);
}

void received(const char* text, const char* meaning) {
  platform::events::report(platform::events::Kind::kRecordReceived, serial::comact, text, 0,
                           meaning);
}

}  // namespace

void decode() {
  const std::int16_t c = serial::readuart();
  if (c == 'R' || c == 'F') {
    station::rbuff[0] = '\0';
    received(c == 'R' ? "R" : "F", "answer");
    return;  // the end of an exchange: nothing to show or answer
  }
  const int n = collect(c);
  if (n == kBonLength) {
    show_bon();
    serial::flush_ring();  // what came meanwhile is dropped
    if (station::anfrmode == kAutoMode) console::ungetf(console::kEvRepeat);  // next poll at once
  }
  if (n == 0) return;
  received(station::rbuff,
           station::rbuff[0] == 'E' ? "poll, answered with a record" : "answered R");
  if (station::rbuff[0] == 'E') {
    std::snprintf(station::tbuff, sizeof station::tbuff, "%03u%03u%04u%03u0", u16(station::kelact),
                  u16(station::tisact), u16(station::pluact), u16(station::stkact));
    serial::send_record(station::tbuff);
  } else {
    serial::send_record("R");
  }
}

}  // namespace mirax
