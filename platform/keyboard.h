// BIOS-style keyboard of the emulated PC. A plain key reads as its code page
// 437 code; an extended key reads as 0 followed by its PC scan code.
#pragma once

namespace platform {

bool kbhit();  // never waits
int getch();   // waits for a key; 0..255

}  // namespace platform
