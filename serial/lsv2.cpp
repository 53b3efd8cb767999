#include "serial/lsv2.h"

#include <cstring>

#include "platform/events.h"
#include "serial/control.h"
#include "serial/monitor.h"
#include "serial/uart.h"

namespace serial {

namespace {

constexpr int kMaxBids = 6;

void send(std::int16_t c) { writeuart(c, 0); }

// What the station waits for, told to whoever shows it.
void wait_for(const char* what) { platform::events::waiting(what, comact); }

constexpr const char* kBidAnswer[kMaxBids] = {"Antwort auf ENQ 1 von 6", "Antwort auf ENQ 2 von 6",
                                              "Antwort auf ENQ 3 von 6", "Antwort auf ENQ 4 von 6",
                                              "Antwort auf ENQ 5 von 6", "Antwort auf ENQ 6 von 6"};

// A routine's result code and what it means in words.
struct Result {
  std::int16_t code;
  const char* meaning;
};

Result send_block(const char* txt) {
  chkflg = 0;
  protokoll = kProtokollLsv2;
  flush_ring();

  int attempts = 0;
  for (;;) {
    tx = 1;
    send(kEnq);
    wait_for(kBidAnswer[attempts]);
    const std::int16_t raw = readuart();
    const std::int16_t c = raw & 0xFF;
    // 0xFE is also what a key press (-2) leaves in the low byte.
    if (c == 0x00 || c == kEnq || c == 0xFE) {
      tx = 0;
      if (raw == kKeyPressed) return {3, "key pressed"};
      return {3, c == kEnq ? "ENQ answered to the bid" : "NUL or 0xFE answered to the bid"};
    }
    if (++attempts == kMaxBids) {
      tx = 0;
      if (c == kNak) return {2, "NAK to the sixth bid"};
      return {3, "gave up after six bids"};
    }
    if (c == kDle) break;
  }
  wait_for("'0' nach DLE");
  if (readuart() != '0') {
    tx = 0;
    return {3, "no '0' after the DLE to the bid"};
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

  wait_for("DLE 1 zum Block");
  const std::int16_t a = readuart();
  if (a == kDle) {
    if (readuart() == '1') {
      send(kEot);
      tx = 0;
      return {0, "acknowledged"};
    }
    // tx stays set: what follows is still shown as this exchange
    return {3, "no '1' after the DLE to the block"};
  }
  if (a == kNak) {
    writeuart(kEot, 1);
    tx = 0;
    return {2, "NAK to the block"};
  }
  tx = 0;
  return {3, a == kKeyPressed ? "key pressed" : "no DLE to the block"};
}

Result take_block(char* rtx, std::size_t size) {
  chkflg = 0;
  protokoll = kProtokollLsv2;

  wait_for("ENQ");
  for (;;) {
    const std::int16_t c = readuart();
    if (c == kKeyPressed) {
      rx = 0;
      return {8, "key pressed"};
    }
    if (c == kEnq) break;
  }
  flush_ring();  // the rest of a repeated bid goes with it
  send(kDle);
  send('0');

  wait_for("STX nach DLE 0");
  const std::int16_t first = readuart();
  if (first != kStx) {
    if (first == kNak) send(kEot);
    rx = 0;
    return {7, first == kNak ? "NAK instead of STX" : "no STX after DLE '0'"};
  }

  // A text that does not fit the buffer fails like a bad character: no
  // answer, and nothing is written past the buffer.
  const bool store = rtx != nullptr;
  std::size_t i = 0;
  std::uint8_t bcc = 0;
  wait_for("Text bis ETX");
  for (;;) {
    const std::int16_t c = readuart();
    if (c == kEtx) break;
    if (store) {
      if (i + 1 >= size) {
        rx = 0;
        return {4, "text too long"};
      }
      rtx[i] = static_cast<char>(c);
    }
    if (c < 0x20 || c > 0x7F) {
      rx = 0;
      return {4, c == kKeyPressed ? "key pressed" : "character not allowed in the text"};
    }
    bcc ^= static_cast<std::uint8_t>(c);
    ++i;
  }
  chkflg = 1;
  bcc ^= kEtx;
  if (store && i < size) rtx[i] = '\0';

  wait_for("Pr\201fzeichen");  // code page 437, as on the screen
  // No answer; the other side's exchange stays open.
  if (readuart() != bcc) return {5, "wrong check received"};
  send(kDle);
  send('1');
  wait_for("EOT nach DLE 1");
  const std::int16_t last = readuart();
  rx = 0;
  if (last != kEot) return {6, "no EOT after DLE '1'"};
  return {0, "received"};
}

void tell(platform::events::Kind kind, const char* text, const Result& r) {
  if (!platform::events::anyone_listening()) return;
  platform::events::Event e;
  e.kind = kind;
  e.port = comact;
  e.text = text ? text : "";
  e.code = r.code;
  e.meaning = r.meaning;
  platform::events::report(e);
}

}  // namespace

std::int16_t tx_lsv2(const char* txt) {
  const Result r = send_block(txt);
  tell(platform::events::Kind::kLsv2Sent, txt, r);
  return r.code;
}

std::int16_t rx_lsv2(char* rtx, std::size_t size) {
  const Result r = take_block(rtx, size);
  // The text where it was kept whole.
  const bool whole = rtx && (r.code == 0 || r.code == 5 || r.code == 6);
  tell(platform::events::Kind::kLsv2Received, whole ? rtx : "", r);
  return r.code;
}

}  // namespace serial
