// The menu table and its text tables (code page 437 bytes).
#pragma once
#include "ui/menu.h"

namespace ui {

inline constexpr int kMenuEntries = 67;
// The whole menu tree: levels and order give the windows; 0 and 66 are markers.
extern const MENDEF M[kMenuEntries];

extern const char* const tx_com[7];
extern const char* const tx_SEPARAT[1];
extern const char* const tx_anfrage[4];
extern const char* const tx_GARNO_4[3];
extern const char* const tx_anfrmon[10];
extern const char* const tx_abrekel[8];
extern const char* const tx_BonSend[2];
extern const char* const tx_tischant[11];
extern const char* const tx_inpGrup[2];
extern const char* const tx_inpNode[2];
extern const char* const tx_inpkel[2];
extern const char* const tx_inptis[2];
extern const char* const tx_inpplu[2];
extern const char* const tx_inpstk[2];
extern const char* const tx_openmode[6];
extern const char* const tx_clearmod[8];
extern const char* const tx_tiopclr[2];
extern const char* const tx_subT600[2];
extern const char* const tx_t600crd[4];
extern const char* const tx_t600clr[2];
extern const char* const tx_MIRAX[7];
extern const char* const tx_KAV_Chk[2];
extern const char* const tx_KAV_Crd[10];

void menue_init();  // start the menu at the top level

}  // namespace ui
