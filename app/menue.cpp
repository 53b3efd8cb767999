#include "app/menue.h"

#include "app/ttst.h"

namespace app {

std::int16_t end;

void menue() {
  while (end != 0) {
    if (ttst() == 27) end = 0;
  }
}

}  // namespace app
