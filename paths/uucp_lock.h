// The lock files that serial programs on the host share (terminal
// programs, modem tools, other test benches): LCK..NAME in /run/lock for
// the device /dev/NAME, holding its owner's process number as ten
// characters, right-aligned, and a newline. A program honours a lock of a
// live process and removes one its process left behind.
#pragma once
#include <sys/types.h>

#include <string>

namespace paths {

inline constexpr const char* kLockDir = "/run/lock";

// The lock file of the device `path` names, its links followed:
// "/run/lock/LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3.
std::string uucp_lock_file(const std::string& path, const char* dir = kLockDir);

// Takes `file` for this process. Empty when it is taken, or was this
// process's already, or cannot be made at all (a directory nobody may
// write: the device's own locks still keep others out); else why not:
// "port busy: locked by process 1234 (minicom)". A lock whose process is
// gone, or that names none, is removed first.
std::string take_uucp_lock(const std::string& file, const char* proc = "/proc");

// Removes `file` where it is this process's.
void release_uucp_lock(const std::string& file);
// Removes `file` where it is process `pid`'s: a child that was killed
// leaves its lock behind.
void clear_uucp_lock(const std::string& file, pid_t pid);

}  // namespace paths
