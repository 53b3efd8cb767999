// Received GARNO 4 messages as German lines in the message window, and the
// answers to the version queries and table requests of terminals.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "console/keys.h"
#include "console/windows.h"
#include "garno/internal.h"
#include "garno/messages.h"
#include "garno/state.h"
#include "garno/table_memory.h"
#include "platform/conio.h"
#include "station/state.h"

namespace garno {

namespace {

// Labels of the special rows of the accounting reports.
constexpr const char* spabr_tx[kSpecialRows] = {
    "Storno: ", "Scheck: ", "Kreditk:", "Zubuch: ", "Abbuch: "};

// Status texts of a table answer, by status.
constexpr const char* kx_tischn[16] = {"Tisch Su:%8lu.%02lu", " ",
                                       "Tisch extern gesp.",  "Tischeingabe ?",
                                       "Tisch leer !",        "besetzt Kel%3u",
                                       "Tisch Speicher voll", "Tisch neu angelegt",
                                       "Tisch zu klein !",    "Tisch zu gross !",
                                       "Fehler TEST-GAST",    "Gast TIMEOUT Error",
                                       "Tischnummer:   %5u",  "Tisch gesperrt",
                                       "Tisch nicht erlaubt", "Tisch blockiert"};
constexpr std::int16_t kStatusHeld = 5, kStatusSum = 0, kStatusTableNumber = 12;
constexpr char kStatusUnknown[] = "Status %d unbekannt";

// Length of the text being decoded: no field is read beyond it, so nothing
// of an earlier, longer message shows.
std::size_t text_len;

// The text from `pos`; empty where the text is shorter.
const char* at(std::size_t pos) { return station::rbuff + std::min(pos, text_len); }

// How many fields a scan filled (none at the end of the text).
int filled(int n) { return n < 0 ? 0 : n; }

std::int16_t narrow(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
std::int16_t narrow(unsigned v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
std::int32_t narrow(unsigned long v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

std::int32_t plus(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// An amount in hundredths as "%6lu,%02u" shows it: quotient and remainder
// of the signed 32-bit value, each as the unsigned type of its conversion.
struct Money {
  unsigned long units;
  unsigned cents;
};
Money money(std::int32_t v) {
  return {static_cast<std::uint32_t>(v / 100),
          static_cast<std::uint16_t>(static_cast<std::int16_t>(v % 100))};
}

// Four amounts of a department row from `pos`; an amount that is not there
// counts 0.
void read_row(std::size_t pos, std::int32_t& a, std::int32_t& b, std::int32_t& c, std::int32_t& d) {
  unsigned long v[4] = {0, 0, 0, 0};
  std::sscanf(at(pos), kScanDeptRow, &v[0], &v[1], &v[2], &v[3]);
  a = narrow(v[0]);
  b = narrow(v[1]);
  c = narrow(v[2]);
  d = narrow(v[3]);
}

std::int32_t read_amount(std::size_t pos) {
  unsigned long v = 0;
  std::sscanf(at(pos), kScanAmount, &v);
  return narrow(v);
}

void version() {
  if (text_len <= kVersionQueryLen) {
    send_text(kVersionAnswer);
    return;
  }
  // The version text as far as it is there, filled with blanks.
  const std::size_t n = std::min(text_len - kVersionTextAt, kVersionTextLen);
  std::memset(station::xtxt, ' ', kVersionTextLen);
  std::memcpy(station::xtxt, station::rbuff + kVersionTextAt, n);
  station::xtxt[kVersionTextLen] = '\0';
  int nd = 0, count = 0;
  std::sscanf(at(kVersionNodeAt), kScanVersionNode, &nd, &count);
  platform::cprintf("Version: %s Knoten:%2d Anz.:%2d\n\r", station::xtxt, int(narrow(nd)),
                    int(narrow(count)));
}

void departments(std::int16_t sub) {
  platform::cputs(sub == kSubDepartmentsDay ? "Gesamt Sparten TAG:\n\r"
                                            : "Gesamt Sparten MONAT:\n\r");
  ls1 = ls2 = ls3 = ls4 = 0;
  for (std::size_t d = 0; d < kDepartments; ++d) {
    read_row(kDeptRowAt + kDeptRowLen * d, xs1, xs2, xs3, xs4);
    ls1 = plus(ls1, xs1);
    ls2 = plus(ls2, xs2);
    ls3 = plus(ls3, xs3);
    ls4 = plus(ls4, xs4);
  }
  const Money a = money(ls1), b = money(ls2), c = money(ls3), d = money(ls4);
  platform::cprintf("Summe:  %6lu,%02u %6lu,%02u %6lu,%02u %6lu,%02u\n\r", a.units, a.cents,
                    b.units, b.cents, c.units, c.cents, d.units, d.cents);
  for (std::size_t k = 0; k < kSpecialRows; ++k) {
    read_row(kDeptSpecialAt + kDeptRowLen * k, ls1, ls2, ls3, ls4);
    const Money e = money(ls1), f = money(ls2), g = money(ls3), h = money(ls4);
    platform::cprintf("%s%6lu,%02u %6lu,%02u %6lu,%02u %6lu,%02u\n\r", spabr_tx[k], e.units,
                      e.cents, f.units, f.cents, g.units, g.cents, h.units, h.cents);
  }
}

void waiters(std::int16_t sub) {
  platform::cputs(sub == kSubWaitersDay ? "Alle Kellner Sparten TAG:\n\r"
                                        : "Alle Kellner Sparten MONAT:\n\r");
  // A record cut by the end of the text keeps the fields of the one before.
  for (std::size_t pos = kWaiterRecordAt; pos < text_len; pos += kWaiterRecordLen) {
    unsigned k = 0;
    unsigned long summ = 0, bedg = 0;
    const int n = filled(std::sscanf(at(pos), kScanWaiterRecord, &k, &summ, &bedg));
    if (n >= 1) station::kel = narrow(k);
    if (n >= 2) ls1 = narrow(summ);
    if (n >= 3) ls2 = narrow(bedg);
    const Money a = money(ls1), b = money(ls2);
    platform::cprintf("Kellner: %3u Summ:%6lu,%02u Bedg:%6lu,%02u\n\r", u16(station::kel), a.units,
                      a.cents, b.units, b.cents);
  }
}

void waiter(std::int16_t sub) {
  platform::cprintf(
      sub == kSubWaiterDay ? "Kellner Sparten TAG: %3u\n\r" : "Kellner Sparten MONAT: %3u\n\r",
      u16(station::kel));
  ls1 = 0;
  for (std::size_t d = 0; d < kDepartments; ++d) {
    xs1 = read_amount(kKelAmountAt + kKelAmountLen * d);
    ls1 = plus(ls1, xs1);
  }
  const Money total = money(ls1);
  platform::cprintf("Summe:  %6lu,%02u\n\r", total.units, total.cents);
  for (std::size_t k = 0; k < kSpecialRows; ++k) {
    ls1 = read_amount(kKelSpecialAt + kKelAmountLen * k);
    const Money a = money(ls1);
    platform::cprintf("%s%6lu,%02u\n\r", spabr_tx[k], a.units, a.cents);
  }
}

void report() {
  int sub = 0, par = 0;
  const int n = filled(std::sscanf(at(kSubKindAt), kScanSubKind, &sub, &par));
  if (n >= 1) station::ident = narrow(sub);
  if (n >= 2) station::kel = narrow(par);
  switch (station::ident) {
    case kSubVersion:
      return version();
    case kSubDepartmentsDay:
    case kSubDepartmentsMonth:
      return departments(station::ident);
    case kSubWaitersDay:
    case kSubWaitersMonth:
      return waiters(station::ident);
    case kSubWaiterDay:
    case kSubWaiterMonth:
      return waiter(station::ident);
    default:
      return;  // other sub-kinds show nothing
  }
}

void bon() {
  unsigned long flags = 0, summ = 0;
  int kel = 0, spa = 0;
  unsigned tisch = 0, stk = 0, plu = 0;
  const int n =
      filled(std::sscanf(at(kBonAt), kScanBon, &flags, &kel, &spa, &tisch, &stk, &plu, &summ));
  if (n >= 1) station::flags = static_cast<std::uint32_t>(flags);
  if (n >= 2) station::kel = narrow(kel);
  if (n >= 3) station::spa = narrow(spa);
  if (n >= 4) station::tisch = narrow(tisch);
  if (n >= 5) station::stk = narrow(stk);
  if (n >= 6) station::plu = narrow(plu);
  if (n >= 7) station::summ = narrow(summ);

  const std::uint32_t f = station::flags;
  if (f & kStornoMask) platform::textcolor(console::kRed);
  bool worded = false;
  const struct {
    std::uint32_t bit;
    const char* word;
  } words[] = {{kFollowUp, " NACHFOLGE"},
               {kHouseBon, " HAUS-BON"},
               {kStornoBon, " STORNOBON"},
               {kExtraStorno, " EXTRA - STORNO"}};
  for (const auto& w : words) {
    if (f & w.bit) {
      platform::cputs(w.word);
      worded = true;
    }
  }
  if (worded) platform::cputs("\n\r");

  platform::cprintf(" Kell%3d Pr.%d", int(station::kel), int((f >> kPriceShift) & kPriceMask) + 1);
  platform::cprintf(" Ti%5u", u16(station::tisch));
  const Money su = money(station::summ);
  const unsigned stk_shown = u16(station::stk), plu_shown = u16(station::plu);
  bool booked = true;
  switch (f & kKindMask) {
    case kKindEmpty:
      platform::cputs(" LEER - Record");
      booked = false;
      break;
    case kKindSideDish:
      platform::cprintf("%3u*Beilage%4u", stk_shown, plu_shown);
      booked = false;
      break;
    case kKindDepartment:
      platform::cprintf("    Sparte%5u Su:%6lu,%02u", u16(station::spa), su.units, su.cents);
      break;
    case kKindArticle:
      platform::cprintf("%3u*PLU   %5u Su:%6lu,%02u", stk_shown, plu_shown, su.units, su.cents);
      break;
    case kKindExtArticle:
      platform::cprintf("%3u*ExtPLU%5u Su:%6lu,%02u", stk_shown, plu_shown, su.units, su.cents);
      break;
    case kKindDrink:
      platform::cprintf("%3u*Getr. %5u Su:%6lu,%02u", stk_shown, plu_shown, su.units, su.cents);
      break;
    default:
      platform::cprintf("%5u*Unbekannt%5u Su:%6lu,%02u", stk_shown, plu_shown, su.units, su.cents);
      booked = false;
      break;
  }
  if (booked) tisch_add(station::tisch, station::kel, station::summ);
  platform::cputs("\n\r");
  nobon = 0;
  // In an automatic mode the next query follows at once.
  if (station::anfrmode != 0) console::ungetf(console::kEvRepeat);
}

// The waiter and the sum of a table answer as their fields can hold them:
// a waiter past 999 (a table held by a waiter booked as negative, the
// forced "besetzt" of waiter 999) is sent as 999, a sum below 0 as 0 and
// one past 999999,99 as that, so that the answer keeps its 22 characters
// and every field stays where the terminal reads it.
constexpr unsigned kMostWaiter = 999;
constexpr std::int32_t kMostSum = 99999999;

void table_request() {
  int mode = 0;
  unsigned kel = 0, tisch = 0;
  const int n = filled(std::sscanf(at(kTableRequestAt), kScanTableRequest, &mode, &kel, &tisch));
  if (n >= 1) station::tl = narrow(mode);
  if (n >= 2) station::kel = narrow(kel);
  if (n >= 3) station::tisch = narrow(tisch);
  // Mode 0 only tests the table; any other opens it.
  const TableAnswer a =
      tisch_decide(Numbering::Garno4, {station::kel, station::tisch, station::tl != 0});
  station::th = a.status;
  station::kel = a.kel;
  if (a.has_summ) station::summ = a.summ;
  send_formatted(kFmtTableAnswer, int(station::th), std::min(u16(station::kel), kMostWaiter),
                 u16(station::tisch),
                 static_cast<unsigned long>(std::clamp(station::summ, std::int32_t{0}, kMostSum)));
}

void no_bons() {
  if (nobon == 0) platform::cputs(" Keine Bonierungen !\n\r");
  nobon = 1;
}

void status_text() {
  char* x = station::xtxt;
  const std::size_t size = sizeof station::xtxt;
  const unsigned long units = sum / 100, cents = sum % 100;
  const std::int16_t st = station::tl;
  if (st == kStatusHeld)
    std::snprintf(x, size, kx_tischn[kStatusHeld], u16(station::kel));
  else if (st == kStatusSum)
    std::snprintf(x, size, kx_tischn[kStatusSum], units, cents);
  else if (st == kStatusTableNumber)
    std::snprintf(x, size, kx_tischn[kStatusTableNumber], unsigned(std::uint16_t(units)));
  else if (st >= 0 && st < std::int16_t(std::size(kx_tischn)))
    std::snprintf(x, size, "%s", kx_tischn[st]);
  else
    std::snprintf(x, size, kStatusUnknown, int(st));
}

void table_answer() {
  int status = 0;
  unsigned kel = 0, tisch = 0;
  unsigned long s = 0;
  const int n =
      filled(std::sscanf(at(kTableAnswerAt), kScanTableAnswer, &status, &kel, &tisch, &s));
  if (n >= 1) station::tl = narrow(status);
  if (n >= 2) station::kel = narrow(kel);
  if (n >= 3) station::tisch = narrow(tisch);
  if (n >= 4) sum = static_cast<std::uint32_t>(s);
  status_text();
  platform::cprintf(" Tischant: %02d Kel:%3d Tisch %5d %s\n\r", int(station::tl), int(station::kel),
                    int(station::tisch), station::xtxt);
}

void unknown() {
  platform::textcolor(console::kRed);
  platform::cprintf(" Unbekannte Message %3u\n\r", u16(station::ident));
}

}  // namespace

void decode() {
  text_len = strnlen(station::rbuff, sizeof station::rbuff - 1);
  switch (station::ident) {
    case kTypeReport:
      return report();
    case kTypeBon:
      return bon();
    case kTypeTableRequest:
      return table_request();
    case kTypeNoBons:
      return no_bons();
    case kTypeTableAnswer:
      return table_answer();
    default:
      return unknown();
  }
}

}  // namespace garno
