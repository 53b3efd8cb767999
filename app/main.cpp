/*
 * Sets the start values, opens the screen and the port, then alternates menu runs with the abort
 * question until J ends the program.
 */
#include "app/main.h"

#include <stdexcept>
#include <string>

#include "app/menu_table.h"
#include "app/menue.h"
#include "app/registry.h"
#include "console/keys.h"
#include "console/windows.h"
#include "platform/conio.h"
#include "serial/link.h"
#include "serial/uart.h"
#include "station/state.h"

namespace app {

void start_values() {
  serial::reset_link();
  station::reset_state();
  console::reset_keys();
  // An empty string means the list was accepted; any text stops the start before screen or port is
  // opened.
  if (const std::string why = station::set_families(families()); !why.empty())
    throw std::logic_error("family list: " + why);
  for (const station::Family* f : station::families()) {
    if (f->reset) f->reset();
  }
}

void main() {
  start_values();

  console::open_screen();

  serial::chsio(serial::baud, 2);

  for (;;) {
    // Sets end back to 1, which Esc left at 0; without it menue() would return at once on the
    // second run.
    menue_init();
    menue();

    const std::int16_t before = console::awind;
    console::win_clear(console::kMessageWindow);
    console::crsr(2);
    platform::gotoxy(2, 2);
    platform::cputs("ABBRUCH ? <J>");
    const std::int16_t key = console::getfkey();
    if (key == 'J' || key == 'j') break;
    console::crsr(0);
    console::win_clear(console::kMessageWindow);
    console::win_change(before);
  }

  end_program();
}

void end_program() {
  serial::drop_sio();
  platform::textmode(platform::TextMode::C80);
  platform::clrscr();
}

}  // namespace app
