#include "serial/lsv2.h"

#include "serial/control.h"
#include "serial/monitor.h"
#include "serial/uart.h"

namespace serial {

namespace {

constexpr int kMaxBids = 6;

void send(std::int16_t c) { writeuart(c, 0); }

}  // namespace

std::int16_t tx_lsv2(const char* txt) {
  chkflg = 0;
  protokoll = kProtokollLsv2;
  flush_ring();

  int attempts = 0;
  for (;;) {
    tx = 1;
    send(kEnq);
    const std::int16_t c = readuart() & 0xFF;
    // 0xFE is also what a key press (-2) leaves in the low byte.
    if (c == 0x00 || c == kEnq || c == 0xFE) {
      tx = 0;
      return 3;
    }
    if (++attempts == kMaxBids) {
      tx = 0;
      return c == kNak ? 2 : 3;
    }
    if (c == kDle) break;
  }
  if (readuart() != '0') {
    tx = 0;
    return 3;
  }

  send(kStx);
  std::uint8_t bcc = 0;
  for (const char* p = txt ? txt : ""; *p != '\0'; ++p) {
    const auto ch = static_cast<std::uint8_t>(*p);
    send(ch);
    bcc ^= ch;
  }
  chkflg = 1;
  send(kEtx);
  writeuart(static_cast<std::int16_t>(bcc ^ kEtx), 1);

  const std::int16_t a = readuart();
  if (a == kDle) {
    if (readuart() == '1') {
      send(kEot);
      tx = 0;
      return 0;
    }
    return 3;  // tx stays set: what follows is still shown as this exchange
  }
  if (a == kNak) {
    writeuart(kEot, 1);
    tx = 0;
    return 2;
  }
  tx = 0;
  return 3;
}

std::int16_t rx_lsv2(char* rtx, std::size_t size) {
  chkflg = 0;
  protokoll = kProtokollLsv2;

  for (;;) {
    const std::int16_t c = readuart();
    if (c == kKeyPressed) {
      rx = 0;
      return 8;
    }
    if (c == kEnq) break;
  }
  flush_ring();  // the rest of a repeated bid goes with it
  send(kDle);
  send('0');

  const std::int16_t first = readuart();
  if (first != kStx) {
    if (first == kNak) send(kEot);
    rx = 0;
    return 7;
  }

  // A text that does not fit the buffer fails like a bad character: no
  // answer, and nothing is written past the buffer.
  const bool store = rtx != nullptr;
  std::size_t i = 0;
  std::uint8_t bcc = 0;
  for (;;) {
    const std::int16_t c = readuart();
    if (c == kEtx) break;
    if (store) {
      if (i + 1 >= size) {
        rx = 0;
        return 4;
      }
      rtx[i] = static_cast<char>(c);
    }
    if (c < 0x20 || c > 0x7F) {
      rx = 0;
      return 4;
    }
    bcc ^= static_cast<std::uint8_t>(c);
    ++i;
  }
  chkflg = 1;
  bcc ^= kEtx;
  if (store && i < size) rtx[i] = '\0';

  if (readuart() != bcc) return 5;  // no answer; the other side's exchange stays open
  send(kDle);
  send('1');
  const std::int16_t last = readuart();
  rx = 0;
  return last == kEot ? 0 : 6;
}

}  // namespace serial
