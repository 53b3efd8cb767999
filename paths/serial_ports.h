// What the machine has in serial devices, and what to tell a user whose
// device cannot be opened: the devices that do exist, or the group that
// may open it.
#pragma once
#include <string>
#include <vector>

namespace paths {

struct SerialPort {
  std::string path;   // /dev/ttyUSB0
  std::string by_id;  // /dev/serial/by-id/usb-..., empty if it has no such name
};

// The serial devices with a driver behind them, USB adapters first: a tty
// in `sys` with a device, and if it is a UART port, one whose type is
// known (the kernel makes ttyS0..ttyS3 whether there is a chip or not).
// `dev` is where the device nodes and serial/by-id are.
std::vector<SerialPort> serial_ports(const std::string& sys = "/sys/class/tty",
                                     const std::string& dev = "/dev");

// One line per port: its path, then its by-id name.
std::string ports_text(const std::vector<SerialPort>& ports);

// What to add to the reason a device at `path` could not be opened with
// errno `err` (empty if nothing helps): for a path that is not there the
// serial devices that are; for one that may not be opened the group that
// may, and how to join it.
std::string open_advice(const std::string& path, int err);

}  // namespace paths
