// Program start and end: start values, the screen, the port, the menu runs
// and the abort question.
#pragma once

namespace app {

// Every working parameter and every family's state to its start value.
void start_values();
void main();         // the whole run; returns after "J" to the abort question
void end_program();  // release the port, back to 80 x 25; also used on a signal

}  // namespace app
