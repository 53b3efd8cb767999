// Program start and end: start values, the screen, the port, the menu runs
// and the abort question.
#pragma once

namespace app {

void start_values();  // every working parameter to its start value
void open_screen();   // the frame and the four windows; the menu window ends active
void main();          // the whole run; returns after "J" to the abort question
void end_program();   // release the port, back to 80 x 25; also used on a signal

}  // namespace app
