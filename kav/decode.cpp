// Code page 437 in octal escapes: \204 a-umlaut, \224 o-umlaut.
#include <cstdio>

#include "console/keys.h"
#include "console/windows.h"
#include "kav/internal.h"
#include "platform/conio.h"
#include "platform/events.h"
#include "serial/control.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "station/state.h"

namespace kav {

namespace {

using platform::cprintf;
using station::kel, station::tisch, station::plu, station::stk;

// Where a field of a received record goes: a field of the last decoded
// message, or the flag that only chooses the line.
enum class Into { Kel, Tisch, Plu, Stk, Flag };

struct Field {
  int width;
  Into into;
};

// Which credit mode a record layout is for: "K" carries the quantity only in
// mode 0, whatever the record itself holds.
enum class Mode { Any, Zero, NotZero };

struct Record {
  char letter;
  Mode mode;
  Field fields[3];  // in order; unused ones have width 0
  void (*print)(std::int16_t flag);

  int length() const {
    int n = 0;
    for (const Field& f : fields) n += f.width;
    return n;
  }
};

// The lines, by record; flag is the one-digit flag of "T" and "W".
void table_at(std::int16_t) {
  if (kel != 0)
    cprintf("KAV: Tisch anlegen  Tisch %3u, Kel %2u", u16(tisch), u16(kel));
  else
    cprintf("KAV: Tisch l\224schen  Tisch %3u        ", u16(tisch));
}
void waiter_release(std::int16_t) { cprintf("KAV: Kellner freigabe  Kel %3u", u16(kel)); }
void waiter_block(std::int16_t) { cprintf("KAV: Kellner sperren   Kel %3u", u16(kel)); }
void waiter_delete(std::int16_t) { cprintf("KAV: Kellner l\224schen   Kel %3u", u16(kel)); }
void credit_quantity(std::int16_t) {
  cprintf("KAV: Credit aufz\204hlen Stk: %4u PLU %4u", u16(stk), u16(plu));
}
void credit(std::int16_t) { cprintf("KAV: Credit aufz\204hlen  PLU %4u", u16(plu)); }
void credit_cancel(std::int16_t) { cprintf("KAV: Credit storno     PLU %4u", u16(plu)); }
void auto_credit(std::int16_t) {
  cprintf("KAV: AutoCredit aufz\204hlen  Kel %3u, PLU %3u", u16(kel), u16(plu));
}
void auto_cancel(std::int16_t) {
  cprintf("KAV: AutoCredit storno     Kel %3u, PLU %3u", u16(kel), u16(plu));
}
void waiter_table(std::int16_t flag) {
  if (flag != 0)
    cprintf("KAV: Tisch anlegen  Kel %3u Tisch %3u", u16(kel), u16(tisch));
  else
    cprintf("KAV: Tisch l\224schen  Kel %3u Tisch %3u", u16(kel), u16(tisch));
}
void waiter(std::int16_t flag) {
  if (flag != 0)
    waiter_release(flag);
  else
    waiter_block(flag);
}

// clang-format off
const Record kRecords[] = {
    {'@', Mode::Any,     {{3, Into::Tisch}, {2, Into::Kel}},                   table_at},
    {'A', Mode::Any,     {{3, Into::Kel}},                                     waiter_release},
    {'B', Mode::Any,     {{3, Into::Kel}},                                     waiter_block},
    {'C', Mode::Any,     {{3, Into::Kel}},                                     waiter_delete},
    {'K', Mode::Zero,    {{4, Into::Stk}, {4, Into::Plu}},                     credit_quantity},
    {'K', Mode::NotZero, {{4, Into::Plu}},                                     credit},
    {'S', Mode::Any,     {{4, Into::Plu}},                                     credit_cancel},
    {'Q', Mode::Any,     {{3, Into::Kel}, {3, Into::Plu}},                     auto_credit},
    {'q', Mode::Any,     {{3, Into::Kel}, {3, Into::Plu}},                     auto_cancel},
    {'T', Mode::Any,     {{3, Into::Kel}, {3, Into::Tisch}, {1, Into::Flag}},  waiter_table},
    {'W', Mode::Any,     {{3, Into::Kel}, {1, Into::Flag}},                    waiter},
};
// clang-format on

const Record* record_of(std::int16_t c) {
  const bool mode0 = station::t600mode == 0;
  for (const Record& r : kRecords) {
    if (r.letter != c) continue;
    if (r.mode == Mode::Any || (r.mode == Mode::Zero) == mode0) return &r;
  }
  return nullptr;
}

std::int16_t* target(Into into, std::int16_t& flag) {
  switch (into) {
    case Into::Kel:
      return &kel;
    case Into::Tisch:
      return &tisch;
    case Into::Plu:
      return &plu;
    case Into::Stk:
      return &stk;
    case Into::Flag:
      break;
  }
  return &flag;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The fields from position 1 of rbuff, each up to its width in digits. A
// field that does not begin with a digit ends the scan: it and the fields
// after it keep what the message before left in them.
std::int16_t scan(const Record& r) {
  std::int16_t flag = 0;
  const char* p = station::rbuff + 1;
  for (const Field& f : r.fields) {
    if (f.width == 0 || !digit(*p)) break;
    unsigned v = 0;
    for (int n = 0; n < f.width && digit(*p); ++n, ++p) v = v * 10 + unsigned(*p - '0');
    *target(f.into, flag) = static_cast<std::int16_t>(v);
  }
  return flag;
}

// The rest of a record, its check character tested and answered, and its
// line. A key ends every wait that is left: each character that did not
// come counts as kKeyPressed, stored as its low byte and folded into the
// 16-bit check whole. Such a record is answered "F" whatever its check
// comes to: an odd number of missing characters can make it match.
void read_record(const Record& r, std::int16_t letter) {
  auto check = static_cast<std::uint16_t>(letter);
  bool cut = false;
  const int n = r.length();
  platform::events::waiting("Rest des Satzes und Pr\201fzeichen", serial::comact);
  for (int i = 1; i <= n; ++i) {
    const std::int16_t c = serial::readuart();
    cut = cut || c == serial::kKeyPressed;
    station::rbuff[i] = static_cast<char>(c & 0xFF);
    check ^= static_cast<std::uint16_t>(c);
  }
  station::rbuff[n + 1] = '\0';
  const std::int16_t received = serial::readuart();
  const bool ok =
      !cut && received != serial::kKeyPressed && static_cast<std::uint16_t>(received) == check;
  serial::writeuart(ok ? 'R' : 'F', 0);
  if (platform::events::anyone_listening()) {
    char meaning[64];
    if (cut) {
      std::snprintf(meaning, sizeof meaning, "cut short by a key, answered F");
    } else if (ok) {
      std::snprintf(meaning, sizeof meaning, "check right, answered R");
    } else {
      std::snprintf(meaning, sizeof meaning, "wrong check %02X (expected %02X), answered F",
                    static_cast<unsigned>(received & 0xFF), static_cast<unsigned>(check & 0xFF));
    }
    platform::events::report(platform::events::Kind::kRecordReceived, serial::comact,
                             station::rbuff, ok ? 0 : 1, meaning);
  }

  const std::int16_t flag = scan(r);
  const std::int16_t lw = console::msg_open();
  r.print(flag);
  if (!ok) cprintf(" FEHLER Chk (%02hx)", static_cast<unsigned short>(check));
  cprintf("\r\n");
  console::msg_close(lw);
}

// The other side's poll: the current waiter, article and table, with a
// check character and no letter.
void answer_poll() {
  std::snprintf(station::tbuff, sizeof station::tbuff, "%02u%04u%03u", u16(station::kelact),
                u16(station::pluact), u16(station::tisact));
  send_checked();
}

}  // namespace

void decode() {
  const std::int16_t c = serial::readuart();
  station::rbuff[0] = static_cast<char>(c & 0xFF);
  station::rbuff[1] = '\0';
  if (const Record* r = record_of(c)) {
    read_record(*r, c);
  } else if (c == 'E') {
    platform::events::report(platform::events::Kind::kRecordReceived, serial::comact, "E", 0,
                             "poll, answered with a record");
    answer_poll();
  } else if (c == 'R' || c == 'F' || c == 'f') {
    platform::events::report(platform::events::Kind::kRecordReceived, serial::comact,
                             station::rbuff, 0, "answer");
  }
  // Answers ("R", "F", "f") and anything else are only taken. Whatever came
  // behind is dropped: a record is never resumed at the next event.
  serial::flush_ring();
  if (station::anfrmode == kAutoMode) console::ungetf(console::kEvRepeat);
}

}  // namespace kav
