// TOLV 500 order terminals: their bookings are booked into the table memory
// and acknowledged, their table requests answered from it.
#include <cstdio>

#include "garno/table_memory.h"
#include "platform/conio.h"
#include "serial/lsv2.h"
#include "station/state.h"
#include "tolv/hex.h"
#include "tolv/internal.h"

namespace tolv {

std::int16_t aprz, aknt;

void reset() { aprz = aknt = 0; }

namespace {

constexpr std::int16_t kBooking = 0xB5;
constexpr std::int16_t kTableRequest = 0xC9;

// The answer goes to the terminal named by the request, marked as an answer.
constexpr int kAnswerBit = 0x80;

unsigned u16(std::int16_t v) { return static_cast<std::uint16_t>(v); }

// A two-byte field at byte n; a byte that is not there keeps the value left
// in tl or th.
std::int16_t field(std::size_t n) {
  using station::tl, station::th;
  hex::scan(station::rbuff, hex::at(n), tl, th);
  return hex::word(tl, th);
}

void booking() {
  using namespace station;
  plu = hex::word(tl, th);
  stk = field(9);
  tisch = field(11);
  platform::cprintf(" TOLV 500: Kell:%3d Ti%5u %5u*PLU%5u\n\r", int(kel), u16(tisch), u16(stk),
                    u16(plu));
  std::snprintf(tbuff, sizeof tbuff, "%02X%02X554005", hex::byte(aprz | kAnswerBit),
                hex::byte(aknt));
  // The quantity counts as signed: FF FF takes one piece off.
  garno::tisch_add(tisch, kel, std::int32_t{stk} * 100);
  serial::tx_lsv2(tbuff);
}

void table_request() {
  using namespace station;
  tisch = hex::word(tl, th);
  platform::cprintf(" TOLV 500 Anfrage: Kellner:%3d Tisch%5u \n\r", int(kel), u16(tisch));
  const garno::TableAnswer a = garno::tisch_decide(garno::Numbering::Tolv500, {kel, tisch, true});
  th = a.status;
  kel = a.kel;
  if (a.has_summ) summ = a.summ;
  const auto sum = static_cast<std::uint32_t>(summ);
  std::snprintf(tbuff, sizeof tbuff, "%02X%02X5540CA06%02X%02X%02X%02X%02X%02X",
                hex::byte(aprz | kAnswerBit), hex::byte(aknt), hex::byte(kel), hex::byte(th),
                sum & 0xFFu, (sum >> 8) & 0xFFu, (sum >> 16) & 0xFFu, (sum >> 24) & 0xFFu);
  serial::tx_lsv2(tbuff);
}

}  // namespace

void decode() {
  using namespace station;
  hex::scan(rbuff, hex::at(2), aprz, aknt, ident);
  hex::scan(rbuff, hex::at(6), kel, tl, th);
  if (ident == kBooking)
    booking();
  else if (ident == kTableRequest)
    table_request();
}

}  // namespace tolv
