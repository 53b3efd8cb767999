#include "ui/query.h"

#include "console/keys.h"
#include "station/automode.h"
#include "station/state.h"
#include "station/ttst.h"
#include "ui/action.h"

namespace ui {

namespace {

void text(char* A, const MENDEF* m) {
  const unsigned k = m->par == 0 && station::anfrmode != 0 ? 1 : 0;
  copy_line(A, m->text[m->par + k]);
}

// The arrows are taken on every such line; only the bon query (par 0)
// switches the mode.
void input(char* A, const MENDEF* m, std::int16_t mode, void (*send)(const MENDEF* m)) {
  keys(
      station::ttst(),
      [&] {
        send(m);
        return true;
      },
      [&](int) {
        if (m->par == 0) {
          station::switch_auto(mode);
          text(A, m);
          line_current(A);
        }
        return true;
      });
}

}  // namespace

std::int16_t query_line(std::int8_t cntr, char* A, const MENDEF* m, std::int16_t mode,
                        void (*send)(const MENDEF* m)) {
  return act(
      cntr, [&] { text(A, m); }, [&] { input(A, m, mode, send); });
}

}  // namespace ui
