// Decoders of received messages, one per family, called by the main loop.
#pragma once
#include <cstdint>

namespace app {

// Event 0x100, after the loop has read node and ident from rbuff; both run
// with the message window active.
void decode_tolv500();  // node 55
void decode_garno4();   // every other node
// Events 0x101 and 0x102: they read the waiting characters themselves and
// open the message frame only when they print.
void decode_mirax();
void decode_kav();

// The message frame: make the message window active, returning the window
// that was active; and back to it with the message window's own colours.
std::int16_t msg_open();
void msg_close(std::int16_t lw);

}  // namespace app
