// What the station and the simulator may take over on the host: a terminal
// device only if no process uses it as its terminal (a login, a shell, a
// terminal window, a getty) and it is not the program's own screen; at a
// pty: path only a link that an earlier run left behind, replaced in one
// step.
#pragma once
#include <sys/types.h>

#include <string>

namespace paths {

// Why the terminal device open on fd must not be used as a line, or empty
// when it may. Refused: the station's own terminal (standard input, output
// or error, or its controlling terminal) and the controlling terminal of any
// process. Asking the device itself (TIOCGSID) does not tell this on Linux,
// so every process's tty_nr in `proc` is compared with the device number.
// `who` names the program in the message about its own terminal.
std::string refuse_terminal(int fd, const char* proc = "/proc",
                            const std::string& who = "the station");

// Another process that has the device `rdev` open (a terminal program, a
// script, a bridge), or 0 if none does that `proc` shows. A process that
// holds a pseudo-terminal slave together with its master is its other end,
// not a holder: the slave of a pty whose owner alone holds it is free.
// Every process's open descriptors are looked at; `name` gets its command
// name.
pid_t device_holder(dev_t rdev, std::string* name = nullptr, const char* proc = "/proc");
// Why the device open on fd is another process's, or empty when it is
// nobody's: "in use by process 1234 (python3)".
std::string refuse_held(int fd, const char* proc = "/proc");

// A process whose controlling terminal is the device `rdev`, or 0 if there
// is none (or none that `proc` shows). `name` gets its command name.
pid_t controlling_process(dev_t rdev, std::string* name = nullptr, const char* proc = "/proc");

enum class DeviceKind {
  Serial,          // a serial port driver (8250, USB adapter, ...)
  PseudoTerminal,  // the slave side of a pseudo-terminal
  Other,           // not a terminal, or another kind (virtual console, ...)
};
DeviceKind device_kind(int fd);

// True where `path` is a symbolic link (or a chain of them) whose last link,
// the one to a pseudo-terminal slave, is older than that slave: it was made
// for an earlier pseudo-terminal of the same number, whose program is gone,
// and the new one is someone else's.
bool stale_pty_link(const std::string& path);

// What an existing name at a pty: path means for a new link there.
enum class LinkPlace {
  Free,     // nothing there
  Replace,  // a dangling link, or one to a pseudo-terminal slave
  Refuse,   // anything else; `why` says what it is
};
LinkPlace pty_link_place(const std::string& path, std::string& why);

// A symbolic link at `link` to `target`. Where nothing is, it is made there
// (and fails if something came meanwhile); an old one (`replace`) is
// replaced in one step, by a new link under a temporary name of its own
// beside it renamed over the old, so that whoever opens the path finds one
// or the other, never nothing. Nothing it did not make is removed. False
// with errno set if it cannot.
bool make_link(const char* target, const std::string& link, bool replace);

}  // namespace paths
