#include "serial/lsv2.h"

#include <cstring>
#include <iterator>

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

// Every way an exchange ends; each routine names the row it ends on.
enum End : std::uint8_t {
  kAcknowledged,
  kBidKey,
  kAckKey,
  kBidEnq,
  kBidNulOrFe,
  kBidNak,
  kBidsUsed,
  kNoZero,
  kNoOne,
  kBlockNak,
  kNoDle,
  kBlockReceived,
  kReceiveKey,
  kNakForStx,
  kNoStx,
  kTooLong,
  kTextKey,
  kBadCharacter,
  kWrongCheck,
  kNoEot,
  kEnds
};

// An end's result code, what happened in the journal's words, and the code
// on the status row (UTF-8).
struct Row {
  End end;
  Lsv2Side side;
  std::int16_t code;
  std::string_view meaning;
  std::string_view shown;
};

using enum Lsv2Side;
constexpr std::string_view kFailed = "fehlgeschlagen";
constexpr Row kRows[] = {
    {kAcknowledged, kSent, 0, "acknowledged", "quittiert"},
    {kBidKey, kSent, 3, "a key ended the wait for the answer to the bid", kFailed},
    {kAckKey, kSent, 3, "a key ended the wait for DLE '1'", kFailed},
    {kBidEnq, kSent, 3, "ENQ answered to the bid", kFailed},
    {kBidNulOrFe, kSent, 3, "NUL or 0xFE answered to the bid", kFailed},
    {kBidNak, kSent, 2, "NAK to the sixth bid", "NAK"},
    {kBidsUsed, kSent, 3, "gave up after six bids", kFailed},
    {kNoZero, kSent, 3, "no '0' after the DLE to the bid", kFailed},
    {kNoOne, kSent, 3, "no '1' after the DLE to the block", kFailed},
    {kBlockNak, kSent, 2, "NAK to the block", "NAK"},
    {kNoDle, kSent, 3, "no DLE to the block", kFailed},
    {kBlockReceived, kReceived, 0, "received", "empfangen"},
    {kReceiveKey, kReceived, 8, "a key ended the wait for ENQ", "Taste gedr\u00fcckt"},
    {kNakForStx, kReceived, 7, "NAK instead of STX", "kein STX"},
    {kNoStx, kReceived, 7, "no STX after DLE '0'", "kein STX"},
    {kTooLong, kReceived, 4, "text too long", "Zeichen falsch"},
    {kTextKey, kReceived, 4, "a key ended the text", "Zeichen falsch"},
    {kBadCharacter, kReceived, 4, "character not allowed in the text", "Zeichen falsch"},
    {kWrongCheck, kReceived, 5, "wrong check received", "Pr\u00fcfzeichen falsch"},
    {kNoEot, kReceived, 6, "no EOT after DLE '1'", "kein EOT"},
};

// Each row at its end's place, and one status-row text per side and code:
// the status row shows the code, not the way it came about.
constexpr bool rows_agree() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (kRows[i].end != i) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kRows[j].side == kRows[i].side && kRows[j].code == kRows[i].code &&
          kRows[j].shown != kRows[i].shown)
        return false;
    }
  }
  return std::size(kRows) == kEnds;
}
static_assert(rows_agree());

End send_block(const char* txt) {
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
      if (raw == kKeyPressed) return kBidKey;
      return c == kEnq ? kBidEnq : kBidNulOrFe;
    }
    if (++attempts == kMaxBids) {
      tx = 0;
      if (c == kNak) return kBidNak;
      return kBidsUsed;
    }
    if (c == kDle) break;
  }
  wait_for("'0' nach DLE");
  if (readuart() != '0') {
    tx = 0;
    return kNoZero;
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
      return kAcknowledged;
    }
    // tx stays set: what follows is still shown as this exchange
    return kNoOne;
  }
  if (a == kNak) {
    writeuart(kEot, 1);
    tx = 0;
    return kBlockNak;
  }
  tx = 0;
  return a == kKeyPressed ? kAckKey : kNoDle;
}

End take_block(char* rtx, std::size_t size) {
  chkflg = 0;
  protokoll = kProtokollLsv2;

  wait_for("ENQ");
  for (;;) {
    const std::int16_t c = readuart();
    if (c == kKeyPressed) {
      rx = 0;
      return kReceiveKey;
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
    return first == kNak ? kNakForStx : kNoStx;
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
        return kTooLong;
      }
      rtx[i] = static_cast<char>(c);
    }
    if (c < 0x20 || c > 0x7F) {
      rx = 0;
      return c == kKeyPressed ? kTextKey : kBadCharacter;
    }
    bcc ^= static_cast<std::uint8_t>(c);
    ++i;
  }
  chkflg = 1;
  bcc ^= kEtx;
  if (store && i < size) rtx[i] = '\0';

  wait_for("Pr\201fzeichen");  // code page 437, as on the screen
  // No answer; the other side's exchange stays open.
  if (readuart() != bcc) return kWrongCheck;
  send(kDle);
  send('1');
  wait_for("EOT nach DLE 1");
  const std::int16_t last = readuart();
  rx = 0;
  if (last != kEot) return kNoEot;
  return kBlockReceived;
}

void tell(platform::events::Kind kind, const char* text, const Row& r) {
  if (!platform::events::anyone_listening()) return;
  platform::events::Event e;
  e.kind = kind;
  e.port = comact;
  e.text = text ? text : "";
  e.code = r.code;
  e.meaning = r.meaning;
  // A wait the line ended says so rather than "key pressed".
  if (r.code != 0) {
    if (const char* why = line_ended_wait()) e.meaning = why;
  }
  platform::events::report(e);
}

}  // namespace

std::int16_t tx_lsv2(const char* txt) {
  const Row& r = kRows[send_block(txt)];
  tell(platform::events::Kind::kLsv2Sent, txt, r);
  return r.code;
}

std::int16_t rx_lsv2(char* rtx, std::size_t size) {
  const Row& r = kRows[take_block(rtx, size)];
  // The text where it was kept whole.
  const bool whole = rtx && (r.code == 0 || r.code == 5 || r.code == 6);
  tell(platform::events::Kind::kLsv2Received, whole ? rtx : "", r);
  return r.code;
}

std::string_view lsv2_shown(Lsv2Side side, int code) {
  for (const Row& r : kRows) {
    if (r.side == side && r.code == code) return r.shown;
  }
  return kFailed;
}

}  // namespace serial
