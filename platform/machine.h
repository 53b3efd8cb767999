// The emulated PC as a whole and what it is wired to.
//
// The host (or a test) attaches backends (platform/backends.h): one line per
// COM port (none = a UART with no cable), a key source, a display, a clock
// and an idler. At every platform call that touches the line the machine
// moves due bytes from the backends' queues into the UARTs and delivers
// interrupts, without a system call; keys are read at the keyboard calls.
// When the program polls with nothing to do the machine waits in the idler:
// for input, or for the wire time at which the next character is due. Wire
// time moves only while the program waits, so a character that arrives a
// character time after another is seen after the program has dealt with the
// first, as on a real line; what came while it waited is handed over at the
// end of the wait, each character at its own wire time.
#pragma once
#include <cstddef>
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
// What the keys and the idle wait are wired to now, for a wrapper to go
// in front of them.
KeySource* key_source();
Idler* idler();

// File descriptors a wait watches: the keys while a key can be taken, a
// line while its queue is empty and its receiver free.
int wait_fds(int* fds, int max);

// Pump host input now (keys, due line bytes, interrupt delivery) and send
// what the lines collected. Line housekeeping (service()) runs when the
// machine idles.
void pump();
// Draw video memory if it changed.
void present();

// Paced, the bytes that are due when the program polls the keyboard or
// waits are all taken then, each at its own wire time and through its
// UART, the controller and the receive routine before the next, as
// interrupts come on a PC whatever its main loop is doing; at most this
// many at one poll. 1 takes one byte per poll (for tests that compare the
// two); reset_machine() sets it back.
inline constexpr std::size_t kMostBytesPerPoll = 1024;
void set_most_bytes_per_poll(std::size_t n);
// A received byte the program's interrupt routine does more with than
// store it (a count the main loop changes too) comes at a poll of its own:
// the main loop has dealt with the bytes before it, and those after it
// come at the next poll, as for a main loop that keeps up with the line.
// Lines that cannot show their next byte (LineBackend::peek) then give one
// byte per poll. -1 for none, as reset_machine() leaves it.
void set_byte_taken_alone(int byte);

// Wire time in nanoseconds of the clock's fine time: the moment the byte
// now arriving came on the line. It moves only while the program waits,
// never ahead of the clock; kUnpaced when the clock has no fine time.
std::int64_t wire_time();

// Ends the run from a signal: from then on kbhit, getch and pump throw
// Shutdown (not inside a handler). Port access and enable() do not, so the
// program can still release the port on its way out.
void request_shutdown();  // async-signal-safe
bool shutdown_requested();
struct Shutdown {};

}  // namespace platform
