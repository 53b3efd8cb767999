// Signals of the host process. Every signal whose default would end the
// process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, the real-time
// signals, ...) ends the run in order instead: the handler only asks the
// machine to stop, and the next platform call throws Shutdown. One that was
// ignored when the program started stays ignored. SIGWINCH and SIGCONT are noted for the terminal.
// A crash puts the terminal and the serial devices back as they were found and removes the
// pseudo-terminal links before the process dies with the signal's default action. Every handler
// wakes the idle wait through a pipe.
#pragma once
#include <termios.h>

namespace host {

void install_signal_handlers();
// The first signal that asked the run to end, 0 if none came.
int termination_signal();
// Read end of the wake-up pipe (for the idle wait), -1 before install.
int signal_wake_fd();
void drain_signal_wake();
// A SIGWINCH or SIGCONT came since the last call: the screen wants drawing anew.
bool take_window_change();

// What a crash must put back. Each registration returns a slot number for
// forget_*; -1 when all slots are taken. Safe to call before install.
int remember_termios(int fd, const termios& original);
void forget_termios(int slot);
int remember_link(const char* path);
void forget_link(int slot);
// The crash clean-up itself (async-signal-safe); also usable in tests.
void restore_after_crash();

}  // namespace host
