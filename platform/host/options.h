// The command line: which COM port leads where.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "platform/machine.h"

namespace platform::host {

struct PortWiring {
  enum class Kind { None, Device, Pty };
  Kind kind = Kind::None;
  std::string path;  // device path, or the link path of pty:PATH
};

struct Options {
  std::array<PortWiring, 4> com;  // COM1..COM4; unnamed ports have no cable
  bool help = false;
};

// Parses argv; on a mistake returns false with `error` saying what was
// wrong. A port given twice, and two ports that lead to one pty: path or
// one device, are mistakes that name both ports.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error);
std::string usage_text();

// Opens what a port names: null for "none" (and with `error` empty), or on
// failure null with `error` naming the port, the path and the reason.
std::unique_ptr<LineBackend> open_line(int com, const PortWiring& wiring, std::string& error);

}  // namespace platform::host
