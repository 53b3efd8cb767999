/*
 * Menu actions that change parameters in memory and, for the port and the baud rate, reopen the
 * serial port. Each hands ui::act two callbacks: one writes the line text into A, the other
 * handles input while the line is current. The number fields share one helper and differ only in
 * the variable they pass.
 */
#include "app/params.h"

#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "serial/uart.h"
#include "station/state.h"
#include "station/ttst.h"
#include "ui/action.h"
#include "ui/number.h"

namespace app {

// Code page 437 in octal escapes: \201 u-umlaut, \304 horizontal line.
const char* const tx_com[7] = {"PC-COM:           ", " 1", " 2", " 3", " 4", "us5",
                               "Baud Rate:     %5u"};
const char* const tx_SEPARAT[1] = {
    "\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304"};
// A number field takes two neighbouring texts, a short code and the format. Padding keeps the
// lines at 20 columns: 14 for the label here, 3 spaces and 3 digits.
const char* const tx_inpGrup[2] = {"us3", "Credit Gruppe:   %3u"};
const char* const tx_inpNode[2] = {"us3", "Credit Node:     %3u"};
const char* const tx_inpkel[2] = {"us3", "Kellner:         %3u"};
const char* const tx_inptis[2] = {"us5", "Tisch Nr.:     %5u"};
const char* const tx_inpplu[2] = {"us4", "Artikel Nr.:    %4u"};
// An octal escape ends after three digits; a hex escape would swallow the c that follows.
const char* const tx_inpstk[2] = {"us3", "St\201ck:           %3u"};

namespace {

constexpr char kComText = 0;  // names the helper in a line's TextKey

// The port's text: label and the suffix of the port in use.
void com_text(char* A, const ui::MENDEF* m) {
  const std::int16_t c = serial::comact;
  // A port outside 1 to 4 gets an empty suffix, so the index stays within the port suffixes.
  const char* suffix = c >= 1 && c <= 4 ? m->text[c] : "";
  ui::line_text(A, ui::TextKey{&kComText, m->text[0], suffix, 0},
                [&] { std::snprintf(A, ui::kLineSize, "%s%s", m->text[0], suffix); });
}

// One number field: show the variable; edit it while current.
std::int16_t field(std::int8_t cntr, char* A, const ui::MENDEF* m, std::int16_t* var,
                   bool reopen_port) {
  // The callbacks capture by reference, so they are valid only until this call returns.
  return ui::act(
      cntr, [&] { ui::sprint_number(A, &m->text[m->par], var); },
      [&] {
        ui::keys(
            ui::edit_number(&m->text[m->par], var),
            [&] {
              if (reopen_port) serial::chsio(serial::baud, serial::comact);
              return true;
            },
            ui::no_arrow);
      });
}

void next_port(char* A, const ui::MENDEF* m) {
  ui::keys(station::ttst(), ui::no_enter, [&](int step) {
    std::int16_t port = std::int16_t(serial::comact + step);
    // Wraps round at both ends: 4 plus 1 gives 5 and becomes 1, 1 minus 1 gives 0 and becomes 4.
    if (port < 1) port = 4;
    if (port > 4) port = 1;
    serial::chsio(serial::baud, port);
    // Reads serial::comact again instead of port, so it has to follow chsio.
    com_text(A, m);
    ui::line_current(A);
    return true;
  });
}

}  // namespace

std::int16_t SEPARATOR(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  return ui::act(
      cntr, [&] { ui::fixed_line(A, m->text[m->par]); }, ui::pass_on);
}

std::int16_t chcom(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  return ui::act(
      cntr, [&] { com_text(A, m); }, [&] { next_port(A, m); });
}

// The entry's par is 5 because tx_com holds the port texts in 0 to 4 and this field's pair in 5
// and 6.
std::int16_t inpBaud(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  return field(cntr, A, m, &serial::baud, true);
}
std::int16_t inpGrup(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  return field(cntr, A, m, &station::g_Grup, false);
}
std::int16_t inpNode(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  return field(cntr, A, m, &station::g_Node, false);
}
std::int16_t inpKelln(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  return field(cntr, A, m, &station::kelact, false);
}
std::int16_t inpStueck(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  return field(cntr, A, m, &station::stkact, false);
}
std::int16_t inpArtikel(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  return field(cntr, A, m, &station::pluact, false);
}
std::int16_t inpTisch(std::int8_t cntr, char* A, const ui::MENDEF* m) {
  return field(cntr, A, m, &station::tisact, false);
}

}  // namespace app
