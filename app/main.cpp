#include "app/main.h"

#include "app/menue.h"
#include "app/state.h"
#include "platform/conio.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "ui/fkey.h"
#include "ui/screen.h"
#include "ui/tables.h"

namespace app {

void start_values() {
  serial::baud = 9600;
  serial::comact = 0;
  monact = 0;
  timode = 0;
  kelact = 1;
  pluact = 1;
  stkact = 1;
  tisact = 0;
  tiopenmode = 0;
  ticlearmode = 0;
  sendcnt = 0;
  boncrdmod = 0;
  anfrmode = 0;
  reptime = 0;
  repwert = 0;
  serial::protokoll = 0;
  t600mode = 0;
}

void open_screen() {
  ui::scr_init();
  ui::win_init(0, 2, 2, 79, 9, 0, 2);      // receive monitor
  ui::win_init(1, 2, 11, 79, 18, 0, 5);    // send monitor
  ui::win_init(2, 2, 20, 56, 48, 7, 0);    // messages
  ui::win_init(3, 58, 20, 79, 48, 11, 0);  // menu
}

void main() {
  start_values();

  open_screen();

  serial::chsio(serial::baud, 2);

  for (;;) {
    ui::menue_init();
    menue();

    const std::int16_t before = ui::awind;
    ui::win_clear(2);
    ui::crsr(2);
    platform::gotoxy(2, 2);
    platform::cputs("ABBRUCH ? <J>");
    const std::int16_t key = ui::getfkey();
    if (key == 'J' || key == 'j') break;
    ui::crsr(0);
    ui::win_clear(2);
    ui::win_change(before);
  }

  end_program();
}

void end_program() {
  serial::drop_sio();
  platform::textmode(platform::TextMode::C80);
  platform::clrscr();
}

}  // namespace app
