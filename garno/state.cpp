/*
 * Holds the shared working state and puts every field back to zero, emptying the table memory
 * through clear_tables() so that both start together.
 */
#include "garno/state.h"

#include "garno/table_memory.h"

namespace garno {

std::int16_t timode;
std::int16_t tiopenmode;
std::int16_t ticlearmode;
std::int16_t sendcnt;
std::int16_t boncrdmod;

std::uint32_t sum;
std::int32_t ls1, ls2, ls3, ls4;
std::int32_t xs1, xs2, xs3, xs4;
std::int16_t nobon;

void reset_garno() {
  timode = 0;
  tiopenmode = 0;
  ticlearmode = 0;
  sendcnt = 0;
  boncrdmod = 0;
  sum = 0;
  ls1 = ls2 = ls3 = ls4 = 0;
  xs1 = xs2 = xs3 = xs4 = 0;
  nobon = 0;
  clear_tables();
}

}  // namespace garno
