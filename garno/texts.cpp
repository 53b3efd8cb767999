// Code page 437 in octal escapes (three digits, so the next letter is never
// read into one): \204 a-umlaut, \224 o-umlaut, \231 O-umlaut, \341 sharp s.
#include "garno/garno.h"

namespace garno {

const char* const tx_anfrage[4] = {"BON-Anfragen", "BON-Anfragen   autom", "L\224sche Extra Storno",
                                   "VERSION-Anfragen"};
const char* const tx_GARNO_4[3] = {"GARNO 4 ABRECHNUNGEN", "GARNO 4 TISCH-BONS", "      GARNO 4"};
// Day and month alternate: even entries are TAG, odd ones MON.
const char* const tx_anfrmon[10] = {"Ges.Sparten  Abr.TAG",    "Ges.Sparten  Abr.MON",
                                    "Alle Kellner Abr.TAG",    "Alle Kellner Abr.MON",
                                    "L\224sche Sparten   TAG", "L\224sche Sparten   MON",
                                    "L\224sche alle Kell TAG", "L\224sche alle Kell MON",
                                    "L\224sche gesamt    TAG", "L\224sche gesamt    MON"};
// Each line is preceded by its format tag, so entries go in pairs; adding one string alone shifts
// the pairs after it.
const char* const tx_abrekel[8] = {
    "us3", "Kel.Sparten  TAG %3u",    "us3", "Kel.Sparten  MON %3u",
    "us3", "Kel.l\224schen  TAG %3u", "us3", "Kel.l\224schen  MON %3u"};
// In the order of boncrdmod: 0 bon, 1 credit.
const char* const tx_BonSend[2] = {"BON-Senden", "CREDIT-Senden"};
// Entry 0 is the prefix and tischant() adds entry timode + 1: timode 3 shows "besetzt", matching
// the held status at index 3 of tiatab.
const char* const tx_tischant[11] = {"Tisch: ",       "    Automatic", "           OK",
                                     "         leer", "      besetzt", "Speicher voll",
                                     " neu angelegt", "     zu klein", "      zu gro\341",
                                     "     gesperrt", "nicht erlaubt"};
const char* const tx_openmode[6] = {"us5", "Anfrage:  TEST %5u",   "us5", "\231ffne:    MAKE %5u",
                                    "us5", "\231ffne:   MAKE2 %5u"};
// One pair per ticlearmode; table_line() starts at twice the mode, so mode 3 uses entries 6 and 7.
const char* const tx_clearmod[8] = {"us5", "L\224sche Daten   %5u", "us5", "L\224sche Tisch   %5u",
                                    "us5", "Blockiere Tisch%5u",    "us5", "UnBlock   Tisch%5u"};
// A single pair, as tiOpenClr() has no mode to step.
const char* const tx_tiopclr[2] = {"us5", "l\224sche & \224ffne Ti%3u"};

}  // namespace garno
