// The emulated PC as a whole and what it is wired to.
//
// The host (or a test) attaches backends (platform/backends.h): one line per
// COM port (none = a UART with no cable), a key source, a display, a clock
// and an idler. The machine pumps host input into the UARTs and the keyboard
// buffer at every platform call that touches the keyboard or the line, and
// waits in the idler when the program polls with nothing to do.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/backends.h"
#include "platform/video.h"

namespace platform {

// Back to power-on state: vectors empty, interrupt flag set, controller
// masks as a PC leaves them (serial lines masked, cascade open), UARTs reset,
// screen 80 x 25 and blank, keyboard empty. Backends stay attached.
void reset_machine();

void attach_line(int com, std::unique_ptr<LineBackend> line);  // com 1..4
LineBackend* line(int com);
void set_key_source(KeySource* keys);
void set_display(Display* display);
void set_clock(Clock* clock);
void set_idler(Idler* idler);

// File descriptors the idler should wait on (keys and lines).
int wait_fds(int* fds, int max);

// Pump host input now (keys, line bytes, interrupt delivery). Line
// housekeeping (service()) runs when the machine idles.
void pump();
// Draw video memory if it changed.
void present();

// Ends the run from a signal: from then on kbhit, getch and pump throw
// Shutdown (not inside a handler). Port access and enable() do not, so the
// program can still release the port on its way out.
void request_shutdown();  // async-signal-safe
struct Shutdown {};

}  // namespace platform
