/*
 * Holds the whole menu as constant data, the line texts and one flat table M of entries, and opens
 * the top menu on it. An entry ties a level and an action to a text table and a par, which mostly
 * says where in that table its texts begin. new_win turns a run of entries into window lines, and
 * the actions later write the texts into them. Texts are therefore found by position, so moving
 * one means changing the par values in M or the actions that count from them.
 */
#include "ui/tables.h"

#include "app/menue.h"
#include "app/params.h"
#include "app/pending.h"
#include "garno/anfrage.h"
#include "ui/screen.h"

namespace ui {

// Code page 437 in octal escapes (three digits, so the next letter is never
// read into one): \204 a-umlaut, \224 o-umlaut, \201 u-umlaut, \231 O-umlaut,
// \341 sharp s, \304 horizontal line.

const char* const tx_com[7] = {"PC-COM:           ", " 1", " 2", " 3", " 4", "us5",
                               "Baud Rate:     %5u"};
const char* const tx_SEPARAT[1] = {
    "\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304"};
// For par 0, query_line shows text 1 instead of text 0 while an automatic mode is on, so these two
// must stay neighbours at the start.
const char* const tx_anfrage[4] = {"BON-Anfragen", "BON-Anfragen   autom", "L\224sche Extra Storno",
                                   "VERSION-Anfragen"};
// Texts 0 and 1 are the top menu lines; text 2 is the title that opens both of their submenus.
const char* const tx_GARNO_4[3] = {"GARNO 4 ABRECHNUNGEN", "GARNO 4 TISCH-BONS", "      GARNO 4"};
const char* const tx_anfrmon[10] = {"Ges.Sparten  Abr.TAG",    "Ges.Sparten  Abr.MON",
                                    "Alle Kellner Abr.TAG",    "Alle Kellner Abr.MON",
                                    "L\224sche Sparten   TAG", "L\224sche Sparten   MON",
                                    "L\224sche alle Kell TAG", "L\224sche alle Kell MON",
                                    "L\224sche gesamt    TAG", "L\224sche gesamt    MON"};
const char* const tx_abrekel[8] = {
    "us3", "Kel.Sparten  TAG %3u",    "us3", "Kel.Sparten  MON %3u",
    "us3", "Kel.l\224schen  TAG %3u", "us3", "Kel.l\224schen  MON %3u"};
const char* const tx_BonSend[2] = {"BON-Senden", "CREDIT-Senden"};
// The ten texts after the first are right-aligned to 13 characters, so one put behind the seven of
// "Tisch: " fills a line of 20.
const char* const tx_tischant[11] = {"Tisch: ",       "    Automatic", "           OK",
                                     "         leer", "      besetzt", "Speicher voll",
                                     " neu angelegt", "     zu klein", "      zu gro\341",
                                     "     gesperrt", "nicht erlaubt"};
// A tag and its line format stand side by side because the number helpers read txt[0] and txt[1].
// With "us3" edit_number takes three digits and a fourth starts over: 1, 2, 3, 4 leaves 4.
const char* const tx_inpGrup[2] = {"us3", "Credit Gruppe:   %3u"};
const char* const tx_inpNode[2] = {"us3", "Credit Node:     %3u"};
const char* const tx_inpkel[2] = {"us3", "Kellner:         %3u"};
// Five digits can exceed 16 bits: typing 70000 passes 65535 at the last key, so editing restarts
// with that key and leaves 0. 40000 is loaded as -25536, and the u conversion turns it back into
// 40000; a d would show the negative number.
const char* const tx_inptis[2] = {"us5", "Tisch Nr.:     %5u"};
// With four digits, "+" after 12 gives 1200, but after 123 there is no room for two zeros and the
// entry restarts at 0.
const char* const tx_inpplu[2] = {"us4", "Artikel Nr.:    %4u"};
const char* const tx_inpstk[2] = {"us3", "St\201ck:           %3u"};
const char* const tx_openmode[6] = {"us5", "Anfrage:  TEST %5u",   "us5", "\231ffne:    MAKE %5u",
                                    "us5", "\231ffne:   MAKE2 %5u"};
const char* const tx_clearmod[8] = {"us5", "L\224sche Daten   %5u", "us5", "L\224sche Tisch   %5u",
                                    "us5", "Blockiere Tisch%5u",    "us5", "UnBlock   Tisch%5u"};
const char* const tx_tiopclr[2] = {"us5", "l\224sche & \224ffne Ti%3u"};
// tolv has arrays with the same names and texts. Inside this namespace M picks these, so a change
// to the tolv ones does not reach the menu.
const char* const tx_subT600[2] = {"TOLV 600 Test", "  TOLV 600"};
const char* const tx_t600crd[4] = {"us3", "Credit aufz\204hlen %3u", "us3", "Credit storno    %3u"};
const char* const tx_t600clr[2] = {"L\224sche gesamt    TAG", "L\224sche gesamt    MON"};
// Mixed table: a top line, a title, two tag and format pairs from 2, and a plain text at 6. M
// enters it with par 2 and 6.
const char* const tx_MIRAX[7] = {"MIRAX neues Protokoll",   "      MIRAX", "us3",
                                 "Credit aufz\204hlen %3u", "us3",         "Credit storno    %3u",
                                 "Tag l\224schen"};
const char* const tx_KAV_Chk[2] = {"KAV + Pr\201fsumme", "   KAV + CHK"};
const char* const tx_KAV_Crd[10] = {"us3", "Credit Stk. aufz.%3u", "us3", "Credit aufz\204hlen %3u",
                                    "us3", "Credit storno    %3u", "us3", "AutoCredit aufz. %3u",
                                    "us3", "AutoCredit stor. %3u"};

namespace {

constexpr MENDEF entry(std::int8_t dir, MenuAction fkt, std::uint16_t par,
                       const char* const* text) {
  return MENDEF{dir, {0, 0, 0, 0}, nullptr, fkt, par, text, 0};
}

// Level 0 is below every menu level, so it stops the scan in new_win, which has no other bound;
// without the last marker it would run past the table.
constexpr MENDEF marker() { return entry(0, nullptr, 0, nullptr); }

}  // namespace

// Order and level make the menu tree. Started at entry 1, new_win skips the level 2 entries and
// collects ten lines up to the marker at 66; started at 6, it takes the nine entries 6 to 14 and
// stops at 15, which is level 1 again. A submenu's entries must therefore directly follow their
// top line.
const MENDEF M[kMenuEntries] = {
    marker(),                                      // 0
    entry(1, app::chcom, 0, tx_com),               // 1
    entry(1, app::inpBaud, 5, tx_com),             // 2
    entry(1, app::SEPARATOR, 0, tx_SEPARAT),       // 3
    entry(1, garno::anfrage, 3, tx_anfrage),       // 4
    entry(1, app::SEPARATOR, 0, tx_GARNO_4),       // 5
    entry(2, app::SEPARATOR, 2, tx_GARNO_4),       // 6
    entry(2, garno::anfrmon, 0, tx_anfrmon),       // 7
    entry(2, garno::anfrmon, 2, tx_anfrmon),       // 8
    entry(2, garno::anfrmon, 1, tx_anfrmon),       // 9
    entry(2, garno::anfrmon, 3, tx_anfrmon),       // 10
    entry(2, garno::anfrmon, 4, tx_anfrmon),       // 11
    entry(2, garno::anfrage, 2, tx_anfrage),       // 12
    entry(2, garno::anfrkel, 0, tx_abrekel),       // 13
    entry(2, garno::anfrkel, 1, tx_abrekel),       // 14
    entry(1, app::SEPARATOR, 1, tx_GARNO_4),       // 15
    entry(2, app::SEPARATOR, 2, tx_GARNO_4),       // 16
    entry(2, garno::anfrage, 0, tx_anfrage),       // 17
    entry(2, garno::BonSend, 0, tx_BonSend),       // 18
    entry(2, garno::tischant, 0, tx_tischant),     // 19
    entry(2, app::SEPARATOR, 0, tx_SEPARAT),       // 20
    entry(2, app::inpGrup, 0, tx_inpGrup),         // 21
    entry(2, app::inpNode, 0, tx_inpNode),         // 22
    entry(2, app::SEPARATOR, 0, tx_SEPARAT),       // 23
    entry(2, app::inpKelln, 0, tx_inpkel),         // 24
    entry(2, app::inpTisch, 0, tx_inptis),         // 25
    entry(2, app::inpArtikel, 0, tx_inpplu),       // 26
    entry(2, app::inpStueck, 0, tx_inpstk),        // 27
    entry(2, app::SEPARATOR, 0, tx_SEPARAT),       // 28
    entry(2, garno::tiopen, 0, tx_openmode),       // 29
    entry(2, garno::ticlear, 0, tx_clearmod),      // 30
    entry(2, garno::tiOpenClr, 0, tx_tiopclr),     // 31
    entry(1, app::SEPARATOR, 0, tx_SEPARAT),       // 32
    entry(1, app::SEPARATOR, 0, tx_subT600),       // 33
    entry(2, app::SEPARATOR, 1, tx_subT600),       // 34
    entry(2, app::SEPARATOR, 0, tx_SEPARAT),       // 35
    entry(2, app::inpTisch, 0, tx_inptis),         // 36
    entry(2, app::inpKelln, 0, tx_inpkel),         // 37
    entry(2, app::inpArtikel, 0, tx_inpplu),       // 38
    entry(2, app::inpStueck, 0, tx_inpstk),        // 39
    entry(2, app::SEPARATOR, 0, tx_SEPARAT),       // 40
    entry(2, tolv::t600crd, 0, tx_t600crd),        // 41
    entry(2, tolv::t600clr, 0, tx_t600clr),        // 42
    entry(1, app::SEPARATOR, 0, tx_MIRAX),         // 43
    entry(2, app::SEPARATOR, 1, tx_MIRAX),         // 44
    entry(2, app::SEPARATOR, 0, tx_SEPARAT),       // 45
    entry(2, app::inpTisch, 0, tx_inptis),         // 46
    entry(2, app::inpKelln, 0, tx_inpkel),         // 47
    entry(2, app::inpArtikel, 0, tx_inpplu),       // 48
    entry(2, app::inpStueck, 0, tx_inpstk),        // 49
    entry(2, app::SEPARATOR, 0, tx_SEPARAT),       // 50
    entry(2, mirax::MIRAXanfrage, 0, tx_anfrage),  // 51
    entry(2, mirax::MIRAXtiopen, 0, tx_tiopclr),   // 52
    entry(2, mirax::MIRAXcredauf, 2, tx_MIRAX),    // 53
    entry(2, mirax::MIRAXtagclr, 6, tx_MIRAX),     // 54
    entry(1, app::SEPARATOR, 0, tx_KAV_Chk),       // 55
    entry(2, app::SEPARATOR, 1, tx_KAV_Chk),       // 56
    entry(2, app::SEPARATOR, 0, tx_SEPARAT),       // 57
    entry(2, app::inpTisch, 0, tx_inptis),         // 58
    entry(2, app::inpKelln, 0, tx_inpkel),         // 59
    entry(2, app::inpArtikel, 0, tx_inpplu),       // 60
    entry(2, app::inpStueck, 0, tx_inpstk),        // 61
    entry(2, app::SEPARATOR, 0, tx_SEPARAT),       // 62
    entry(2, kav::KAV_Anfrage, 0, tx_anfrage),     // 63
    entry(2, kav::KAV_TiOpen, 0, tx_tiopclr),      // 64
    entry(2, kav::KAV_Credit, 0, tx_KAV_Crd),      // 65
    marker(),                                      // 66
};

// Uses win[1] because entry 0 is never a window. awin, M and n must be set before new_win, which
// reads all three.
void menue_init() {
  awin = 1;
  app::end = 1;
  WINDEF& top = win[1];
  top.w = 3;
  top.M = M;
  top.n = 1;
  top.wb = 0;
  top.wn = 1;
  win_clear(3);
  // Stores left from an earlier run of the menu (also any submenu an
  // interrupted run left open).
  for (WINDEF& wd : win) drop_lines(wd);
  // Comes after the release loop, which would otherwise empty the new store too. The lines have no
  // text until spr_win asks for it, and anz stays 0 if memory runs out.
  new_win();
}

}  // namespace ui
