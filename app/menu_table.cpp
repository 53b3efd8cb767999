/*
 * Holds the menu tree as one flat list and starts it at its top window. The level of an entry and
 * its place give the structure: an entry followed by a deeper one is a header, and Enter in the
 * main loop opens the entries after it as a submenu. Each action gets its own entry back as m, so
 * one function can serve several lines, with par selecting the text or variant.
 */
#include "app/menu_table.h"

#include "app/menue.h"
#include "app/params.h"
#include "console/windows.h"
#include "garno/garno.h"
#include "kav/kav.h"
#include "mirax/mirax.h"
#include "tolv/tolv.h"

namespace app {

namespace {

constexpr ui::MENDEF entry(std::int8_t dir, ui::MenuAction fkt, std::uint16_t par,
                           const char* const* text) {
  return ui::MENDEF{dir, fkt, par, text};
}

// Level 0 lies below the real entries, and there is neither action nor text, so a marker only
// bounds the list and must not become a line.
constexpr ui::MENDEF marker() { return entry(0, nullptr, 0, nullptr); }

}  // namespace

// Enter looks at the entry after the current one, so the closing marker is needed: after the
// KAV_Credit line it finds level 0, not above 2, and opens nothing. The level 1 line with
// tolv::tx_subT600 is followed by level 2 and is therefore a header; its submenu runs through
// t600clr and ends at the level 1 mirax line.
const ui::MENDEF M[] = {
    marker(),
    entry(1, chcom, 0, tx_com),
    entry(1, inpBaud, 5, tx_com),
    entry(1, SEPARATOR, 0, tx_SEPARAT),
    entry(1, garno::anfrage, 3, garno::tx_anfrage),
    entry(1, SEPARATOR, 0, garno::tx_GARNO_4),
    entry(2, SEPARATOR, 2, garno::tx_GARNO_4),
    entry(2, garno::anfrmon, 0, garno::tx_anfrmon),
    entry(2, garno::anfrmon, 2, garno::tx_anfrmon),
    entry(2, garno::anfrmon, 1, garno::tx_anfrmon),
    entry(2, garno::anfrmon, 3, garno::tx_anfrmon),
    entry(2, garno::anfrmon, 4, garno::tx_anfrmon),
    entry(2, garno::anfrage, 2, garno::tx_anfrage),
    entry(2, garno::anfrkel, 0, garno::tx_abrekel),
    entry(2, garno::anfrkel, 1, garno::tx_abrekel),
    entry(1, SEPARATOR, 1, garno::tx_GARNO_4),
    entry(2, SEPARATOR, 2, garno::tx_GARNO_4),
    entry(2, garno::anfrage, 0, garno::tx_anfrage),
    entry(2, garno::BonSend, 0, garno::tx_BonSend),
    entry(2, garno::tischant, 0, garno::tx_tischant),
    entry(2, SEPARATOR, 0, tx_SEPARAT),
    entry(2, inpGrup, 0, tx_inpGrup),
    entry(2, inpNode, 0, tx_inpNode),
    entry(2, SEPARATOR, 0, tx_SEPARAT),
    entry(2, inpKelln, 0, tx_inpkel),
    entry(2, inpTisch, 0, tx_inptis),
    entry(2, inpArtikel, 0, tx_inpplu),
    entry(2, inpStueck, 0, tx_inpstk),
    entry(2, SEPARATOR, 0, tx_SEPARAT),
    entry(2, garno::tiopen, 0, garno::tx_openmode),
    entry(2, garno::ticlear, 0, garno::tx_clearmod),
    entry(2, garno::tiOpenClr, 0, garno::tx_tiopclr),
    entry(1, SEPARATOR, 0, tx_SEPARAT),
    entry(1, SEPARATOR, 0, tolv::tx_subT600),
    entry(2, SEPARATOR, 1, tolv::tx_subT600),
    entry(2, SEPARATOR, 0, tx_SEPARAT),
    entry(2, inpTisch, 0, tx_inptis),
    entry(2, inpKelln, 0, tx_inpkel),
    entry(2, inpArtikel, 0, tx_inpplu),
    entry(2, inpStueck, 0, tx_inpstk),
    entry(2, SEPARATOR, 0, tx_SEPARAT),
    entry(2, tolv::t600crd, 0, tolv::tx_t600crd),
    entry(2, tolv::t600clr, 0, tolv::tx_t600clr),
    entry(1, SEPARATOR, 0, mirax::tx_MIRAX),
    entry(2, SEPARATOR, 1, mirax::tx_MIRAX),
    entry(2, SEPARATOR, 0, tx_SEPARAT),
    entry(2, inpTisch, 0, tx_inptis),
    entry(2, inpKelln, 0, tx_inpkel),
    entry(2, inpArtikel, 0, tx_inpplu),
    entry(2, inpStueck, 0, tx_inpstk),
    entry(2, SEPARATOR, 0, tx_SEPARAT),
    entry(2, mirax::MIRAXanfrage, 0, garno::tx_anfrage),
    entry(2, mirax::MIRAXtiopen, 0, garno::tx_tiopclr),
    entry(2, mirax::MIRAXcredauf, 2, mirax::tx_MIRAX),
    entry(2, mirax::MIRAXtagclr, 6, mirax::tx_MIRAX),
    entry(1, SEPARATOR, 0, kav::tx_KAV_Chk),
    entry(2, SEPARATOR, 1, kav::tx_KAV_Chk),
    entry(2, SEPARATOR, 0, tx_SEPARAT),
    entry(2, inpTisch, 0, tx_inptis),
    entry(2, inpKelln, 0, tx_inpkel),
    entry(2, inpArtikel, 0, tx_inpplu),
    entry(2, inpStueck, 0, tx_inpstk),
    entry(2, SEPARATOR, 0, tx_SEPARAT),
    entry(2, kav::KAV_Anfrage, 0, garno::tx_anfrage),
    entry(2, kav::KAV_TiOpen, 0, garno::tx_tiopclr),
    entry(2, kav::KAV_Credit, 0, kav::tx_KAV_Crd),
    marker(),
};

void menue_init() {
  ui::awin = 1;
  end = 1;
  ui::WINDEF& top = ui::win[1];
  top.w = console::kMenuWindow;
  top.M = M;
  // Index of the window's first entry, past the leading marker; Enter takes the window's level
  // from it.
  top.n = 1;
  // A wb of 0 marks the top window, where Esc ends the loop instead of going back. Enter derives
  // the next pair from this one: wb 1 and wn 2.
  top.wb = 0;
  top.wn = 1;
  console::win_clear(console::kMenuWindow);
  // Stores left from an earlier run of the menu (also any submenu an
  // interrupted run left open).
  for (ui::WINDEF& wd : ui::win) ui::drop_lines(wd);
  // Must come after the loop above, which would otherwise drop the lines just built, and after
  // awin is set.
  ui::new_win();
}

}  // namespace app
