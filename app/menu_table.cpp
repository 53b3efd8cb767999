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
  return ui::MENDEF{dir, {0, 0, 0, 0}, nullptr, fkt, par, text, 0};
}

constexpr ui::MENDEF marker() { return entry(0, nullptr, 0, nullptr); }

}  // namespace

const ui::MENDEF M[kMenuEntries] = {
    marker(),                                             // 0
    entry(1, chcom, 0, tx_com),                           // 1
    entry(1, inpBaud, 5, tx_com),                         // 2
    entry(1, SEPARATOR, 0, tx_SEPARAT),                   // 3
    entry(1, garno::anfrage, 3, garno::tx_anfrage),       // 4
    entry(1, SEPARATOR, 0, garno::tx_GARNO_4),            // 5
    entry(2, SEPARATOR, 2, garno::tx_GARNO_4),            // 6
    entry(2, garno::anfrmon, 0, garno::tx_anfrmon),       // 7
    entry(2, garno::anfrmon, 2, garno::tx_anfrmon),       // 8
    entry(2, garno::anfrmon, 1, garno::tx_anfrmon),       // 9
    entry(2, garno::anfrmon, 3, garno::tx_anfrmon),       // 10
    entry(2, garno::anfrmon, 4, garno::tx_anfrmon),       // 11
    entry(2, garno::anfrage, 2, garno::tx_anfrage),       // 12
    entry(2, garno::anfrkel, 0, garno::tx_abrekel),       // 13
    entry(2, garno::anfrkel, 1, garno::tx_abrekel),       // 14
    entry(1, SEPARATOR, 1, garno::tx_GARNO_4),            // 15
    entry(2, SEPARATOR, 2, garno::tx_GARNO_4),            // 16
    entry(2, garno::anfrage, 0, garno::tx_anfrage),       // 17
    entry(2, garno::BonSend, 0, garno::tx_BonSend),       // 18
    entry(2, garno::tischant, 0, garno::tx_tischant),     // 19
    entry(2, SEPARATOR, 0, tx_SEPARAT),                   // 20
    entry(2, inpGrup, 0, tx_inpGrup),                     // 21
    entry(2, inpNode, 0, tx_inpNode),                     // 22
    entry(2, SEPARATOR, 0, tx_SEPARAT),                   // 23
    entry(2, inpKelln, 0, tx_inpkel),                     // 24
    entry(2, inpTisch, 0, tx_inptis),                     // 25
    entry(2, inpArtikel, 0, tx_inpplu),                   // 26
    entry(2, inpStueck, 0, tx_inpstk),                    // 27
    entry(2, SEPARATOR, 0, tx_SEPARAT),                   // 28
    entry(2, garno::tiopen, 0, garno::tx_openmode),       // 29
    entry(2, garno::ticlear, 0, garno::tx_clearmod),      // 30
    entry(2, garno::tiOpenClr, 0, garno::tx_tiopclr),     // 31
    entry(1, SEPARATOR, 0, tx_SEPARAT),                   // 32
    entry(1, SEPARATOR, 0, tolv::tx_subT600),             // 33
    entry(2, SEPARATOR, 1, tolv::tx_subT600),             // 34
    entry(2, SEPARATOR, 0, tx_SEPARAT),                   // 35
    entry(2, inpTisch, 0, tx_inptis),                     // 36
    entry(2, inpKelln, 0, tx_inpkel),                     // 37
    entry(2, inpArtikel, 0, tx_inpplu),                   // 38
    entry(2, inpStueck, 0, tx_inpstk),                    // 39
    entry(2, SEPARATOR, 0, tx_SEPARAT),                   // 40
    entry(2, tolv::t600crd, 0, tolv::tx_t600crd),         // 41
    entry(2, tolv::t600clr, 0, tolv::tx_t600clr),         // 42
    entry(1, SEPARATOR, 0, mirax::tx_MIRAX),              // 43
    entry(2, SEPARATOR, 1, mirax::tx_MIRAX),              // 44
    entry(2, SEPARATOR, 0, tx_SEPARAT),                   // 45
    entry(2, inpTisch, 0, tx_inptis),                     // 46
    entry(2, inpKelln, 0, tx_inpkel),                     // 47
    entry(2, inpArtikel, 0, tx_inpplu),                   // 48
    entry(2, inpStueck, 0, tx_inpstk),                    // 49
    entry(2, SEPARATOR, 0, tx_SEPARAT),                   // 50
    entry(2, mirax::MIRAXanfrage, 0, garno::tx_anfrage),  // 51
    entry(2, mirax::MIRAXtiopen, 0, garno::tx_tiopclr),   // 52
    entry(2, mirax::MIRAXcredauf, 2, mirax::tx_MIRAX),    // 53
    entry(2, mirax::MIRAXtagclr, 6, mirax::tx_MIRAX),     // 54
    entry(1, SEPARATOR, 0, kav::tx_KAV_Chk),              // 55
    entry(2, SEPARATOR, 1, kav::tx_KAV_Chk),              // 56
    entry(2, SEPARATOR, 0, tx_SEPARAT),                   // 57
    entry(2, inpTisch, 0, tx_inptis),                     // 58
    entry(2, inpKelln, 0, tx_inpkel),                     // 59
    entry(2, inpArtikel, 0, tx_inpplu),                   // 60
    entry(2, inpStueck, 0, tx_inpstk),                    // 61
    entry(2, SEPARATOR, 0, tx_SEPARAT),                   // 62
    entry(2, kav::KAV_Anfrage, 0, garno::tx_anfrage),     // 63
    entry(2, kav::KAV_TiOpen, 0, garno::tx_tiopclr),      // 64
    entry(2, kav::KAV_Credit, 0, kav::tx_KAV_Crd),        // 65
    marker(),                                             // 66
};

void menue_init() {
  ui::awin = 1;
  end = 1;
  ui::WINDEF& top = ui::win[1];
  top.w = console::kMenuWindow;
  top.M = M;
  top.n = 1;
  top.wb = 0;
  top.wn = 1;
  console::win_clear(console::kMenuWindow);
  // Stores left from an earlier run of the menu (also any submenu an
  // interrupted run left open).
  for (ui::WINDEF& wd : ui::win) ui::drop_lines(wd);
  ui::new_win();
}

}  // namespace app
