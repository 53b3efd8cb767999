/*
 * Defines the shared variables, which start as zero; waiter, article and quantity become 1 only
 * once reset_state has run.
 */
#include "station/state.h"

namespace station {

std::int16_t kelact, tisact, pluact, stkact;
std::int16_t g_Grup, g_Node;
std::int16_t monact;
std::int16_t t600mode;
std::int16_t anfrmode;
std::int16_t reptime;
std::int16_t repwert;

char tbuff[kTbuffSize];
char rbuff[kRbuffSize];
char xtxt[kXtxtSize];

std::int16_t node, ident, kel, tisch, plu, stk, spa, tl, th;
std::uint32_t flags;
std::int32_t summ;

void reset_state() {
  kelact = 1;
  tisact = 0;
  pluact = 1;
  stkact = 1;
  g_Grup = 0;
  g_Node = 0;
  monact = 0;
  t600mode = 0;
  anfrmode = 0;
  reptime = 0;
  repwert = 0;
  // Ending each buffer at its first character makes it an empty string; the old characters behind
  // it remain.
  tbuff[0] = '\0';
  rbuff[0] = '\0';
  xtxt[0] = '\0';
  node = ident = kel = tisch = plu = stk = spa = tl = th = 0;
  flags = 0;
  summ = 0;
}

}  // namespace station
