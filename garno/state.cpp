#include "garno/state.h"

#include "garno/table_memory.h"

namespace garno {

std::int16_t timode;
std::int16_t tiopenmode;
std::int16_t ticlearmode;
std::int16_t sendcnt;
std::int16_t boncrdmod;

void reset_garno() {
  timode = 0;
  tiopenmode = 0;
  ticlearmode = 0;
  sendcnt = 0;
  boncrdmod = 0;
  clear_tables();
}

}  // namespace garno
