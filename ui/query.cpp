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

void input(char* A, const MENDEF* m, std::int16_t mode, void (*send)(const MENDEF* m)) {
  const std::int16_t ev = station::ttst();
  if (ev == console::kKeyEnter) {
    send(m);
    console::ungetf(console::kEvRedraw);
  } else if (ev == console::kKeyLeft || ev == console::kKeyRight) {
    if (m->par == 0) {
      station::switch_auto(mode);
      text(A, m);
      line_current(A);
    }
    console::ungetf(console::kEvRedraw);
  } else {
    console::ungetf(ev);
  }
}

}  // namespace

std::int16_t query_line(std::int8_t cntr, char* A, const MENDEF* m, std::int16_t mode,
                        void (*send)(const MENDEF* m)) {
  return act(
      cntr, [&] { text(A, m); }, [&] { input(A, m, mode, send); });
}

}  // namespace ui
