#include "platform/host/options.h"

#include <string_view>

#include "platform/host/pty.h"
#include "platform/host/tty.h"

namespace platform::host {
namespace {

bool parse_port(std::string_view value, PortWiring& wiring) {
  if (value.empty()) return false;
  if (value == "none") {
    wiring = {};
  } else if (value.substr(0, 4) == "pty:") {
    if (value.size() == 4) return false;
    wiring = {PortWiring::Kind::Pty, std::string(value.substr(4))};
  } else {
    wiring = {PortWiring::Kind::Device, std::string(value)};
  }
  return true;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, Options& options, std::string& error) {
  options = {};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    int com = 0;
    std::string_view value;
    bool inline_value = false;
    if (arg.size() >= 6 && arg.substr(0, 5) == "--com" && arg[5] >= '1' && arg[5] <= '4' &&
        (arg.size() == 6 || arg[6] == '=')) {
      com = arg[5] - '0';
      if (arg.size() > 6) {
        value = arg.substr(7);
        inline_value = true;
      }
    } else {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
    if (!inline_value) {
      if (i + 1 >= argc) {
        error = "option '" + std::string(arg) + "' needs DEVICE, pty:PATH or none";
        return false;
      }
      value = argv[++i];
    }
    if (!parse_port(value, options.com[static_cast<std::size_t>(com - 1)])) {
      error = "option '--com" + std::to_string(com) + "': '" + std::string(value) +
              "' is not DEVICE, pty:PATH or none";
      return false;
    }
  }
  return true;
}

std::string usage_text() {
  return "Usage: pruefplatz [--com1 PORT] [--com2 PORT] [--com3 PORT] [--com4 PORT]\n"
         "\n"
         "Serial-line test station. The program opens COM2 at 9600 baud when it\n"
         "starts; the menu can switch to another COM port. Each option says what\n"
         "the cable of that port leads to:\n"
         "\n"
         "  DEVICE      a serial device, e.g. /dev/ttyUSB0 or /dev/ttyS1. It is\n"
         "              opened exclusively, in raw mode, with the rate, character\n"
         "              format and DTR/RTS the program sets on its UART.\n"
         "  pty:PATH    a pseudo-terminal; PATH becomes a symbolic link to its\n"
         "              slave for another program to open (replaced if it is an\n"
         "              old link, refused if it is anything else; removed at the\n"
         "              end). Bytes sent while nobody reads are lost.\n"
         "  none        no cable (the default for every port not named).\n"
         "\n"
         "If a device cannot be opened the program stops before it takes over the\n"
         "screen and says why; \"port busy\" means another program holds the\n"
         "device. A device that disappears while the station runs (an adapter\n"
         "pulled out) leaves the line silent; the station tries to open it\n"
         "again about once a second and, once it is back, goes on using it\n"
         "with the current settings.\n"
         "\n"
         "The screen needs a terminal of at least 80 x 50 characters.\n"
         "\n"
         "  -h, --help  show this text\n";
}

std::unique_ptr<LineBackend> open_line(int com, const PortWiring& wiring, std::string& error) {
  error.clear();
  std::string why;
  std::unique_ptr<LineBackend> line;
  switch (wiring.kind) {
    case PortWiring::Kind::None:
      return nullptr;
    case PortWiring::Kind::Device:
      line = TtyLine::open(wiring.path, why);
      break;
    case PortWiring::Kind::Pty:
      line = PtyLine::open(wiring.path, why);
      break;
  }
  if (!line) {
    error = "COM" + std::to_string(com) + ": " +
            (wiring.kind == PortWiring::Kind::Pty ? "pty:" : "") + wiring.path + ": " + why;
  }
  return line;
}

}  // namespace platform::host
