#include <cstdint>
#include <cstdio>

#include "garno/garno.h"
#include "garno/internal.h"
#include "garno/messages.h"
#include "garno/state.h"
#include "station/state.h"
#include "station/ttst.h"
#include "ui/action.h"
#include "ui/number.h"

namespace garno {

namespace {

using ui::MENDEF;

inline constexpr std::int16_t kLastTimode = 9, kLastOpenMode = 2, kLastClearMode = 3;
// The clear-and-open walk goes over the tables 1 to 10.
inline constexpr unsigned kWalkFirst = 1, kWalkLast = 10;

// A mode stepped by -1 or +1 within 0..last, wrapping at both ends.
void step(std::int16_t& mode, int by, std::int16_t last) {
  const int m = (mode < 0 || mode > last) ? 0 : mode;
  mode = static_cast<std::int16_t>((m + by + last + 1) % (last + 1));
}

// The mode as an index into its text table.
unsigned index(std::int16_t mode, std::int16_t last) {
  return mode >= 0 && mode <= last ? unsigned(mode) : 0;
}

std::int16_t send_request() {
  return send_formatted(kFmtTableRequest, u16(tiopenmode), u16(station::kelact),
                        u16(station::tisact));
}

std::int16_t send_operation() {
  return send_formatted(kFmtTableOperation, u16(ticlearmode), u16(station::kelact),
                        u16(station::tisact));
}

// Clears and opens the current table; after both were acknowledged the
// next table of the walk follows. A table above it, entered by hand, is
// used once.
void clear_and_open() {
  if (send_operation() != 0) return;
  unsigned next = u16(station::tisact);
  if (send_request() == 0) ++next;
  if (next > kWalkLast) next = kWalkFirst;
  station::tisact = static_cast<std::int16_t>(next);
}

// A line with a mode that the arrows step through.
template <class Text>
auto mode_arrow(char* A, std::int16_t& mode, std::int16_t last, Text&& text) {
  return [A, &mode, last, text](int by) {
    step(mode, by, last);
    text();
    ui::line_current(A);
    return true;
  };
}

// A table number field whose mode the arrows step through, each mode with
// its own field text; Enter sends the line's block.
std::int16_t table_line(std::int8_t cntr, char* A, const MENDEF* m, std::int16_t& mode,
                        std::int16_t last, std::int16_t (*send)()) {
  auto field = [&] { return &m->text[2 * index(mode, last)]; };
  auto text = [&] { ui::sprint_number(A, field(), &station::tisact); };
  return ui::act(cntr, text, [&] {
    ui::keys(
        ui::edit_number(field(), &station::tisact),
        [&] {
          send();
          return true;
        },
        mode_arrow(A, mode, last, text));
  });
}

}  // namespace

std::int16_t tischant(std::int8_t cntr, char* A, const MENDEF* m) {
  auto text = [&] {
    std::snprintf(A, ui::kLineSize, "%s%s", m->text[0], m->text[index(timode, kLastTimode) + 1]);
  };
  return ui::act(cntr, text, [&] {
    // Enter sends nothing here.
    ui::keys(station::ttst(), ui::no_enter, mode_arrow(A, timode, kLastTimode, text));
  });
}

std::int16_t tiopen(std::int8_t cntr, char* A, const MENDEF* m) {
  return table_line(cntr, A, m, tiopenmode, kLastOpenMode, send_request);
}

std::int16_t ticlear(std::int8_t cntr, char* A, const MENDEF* m) {
  return table_line(cntr, A, m, ticlearmode, kLastClearMode, send_operation);
}

std::int16_t tiOpenClr(std::int8_t cntr, char* A, const MENDEF* m) {
  return ui::act(
      cntr, [&] { ui::sprint_number(A, &m->text[0], &station::tisact); },
      [&] {
        ui::keys(
            ui::edit_number(&m->text[0], &station::tisact),
            [] {
              clear_and_open();
              return true;
            },
            ui::no_arrow);
      });
}

}  // namespace garno
