/*
 * Defines the storage for the parameters, buffers and message fields its header declares.
 */
#include "app/state.h"

namespace app {

// No initialisers needed: static storage starts numbers at 0 and buffers zero-filled.
std::int16_t kelact, tisact, pluact, stkact;
std::int16_t g_Grup, g_Node;
std::int16_t monact;
std::int16_t timode;
std::int16_t tiopenmode, ticlearmode;
std::int16_t sendcnt;
std::int16_t boncrdmod;
std::int16_t anfrmode;
std::int16_t reptime;
std::int16_t repwert;
std::int16_t t600mode;

char tbuff[kTbuffSize];
char rbuff[kRbuffSize];
char xtxt[kXtxtSize];

std::int16_t node, ident, kel, tisch, plu, stk, spa, tl, th;
std::uint32_t flags;
std::int32_t summ;

}  // namespace app
