// The command-code protocol of menu actions: 0 asks (answer 1), 1 notifies
// (nothing to do), 2 writes the line text, 3 handles events while the line
// is current and pushes back exactly one event.
#pragma once
#include <cstdint>

#include "console/keys.h"
#include "ui/menu.h"

namespace ui {

// Runs `text` for command code 2 and `input` for 3; answers the others.
template <class Text, class Input>
std::int16_t act(std::int8_t cntr, Text&& text, Input&& input) {
  switch (cntr) {
    case kQuery:
      return 1;
    case kText:
      text();
      return 0;
    case kInput:
      input();
      return 0;
    default:
      return 0;
  }
}

// What a line does with the event that ended its wait: Enter runs `enter`,
// Left and Right run `arrow` with -1 or +1. Each returns whether it took the
// key; then the redraw code goes back to the main loop, else the event itself.
template <class Enter, class Arrow>
void keys(std::int16_t ev, Enter&& enter, Arrow&& arrow) {
  bool took = false;
  if (ev == console::kKeyEnter)
    took = enter();
  else if (ev == console::kKeyLeft || ev == console::kKeyRight)
    took = arrow(ev == console::kKeyRight ? 1 : -1);
  console::ungetf(took ? console::kEvRedraw : ev);
}

// For keys(): a line that takes no Enter, or no arrow.
inline bool no_enter() { return false; }
inline bool no_arrow(int) { return false; }

// A line text that `write` makes of `key` alone, written only when the line
// did not get it from the same key before (kept_text).
template <class Write>
void line_text(char* A, const TextKey& key, Write&& write) {
  if (kept_text(A, key)) return;
  write();
  keep_text(A, key);
}

// A text into a line buffer (kLineSize bytes), cut if longer.
void copy_line(char* A, const char* text);
// The same for a line whose text never changes: later passes copy it
// without asking the line (keep_fixed_text).
void fixed_line(char* A, const char* text);

// Command code 3 of a line that handles no key itself: the next event goes
// back to the main loop unchanged.
void pass_on();

}  // namespace ui
