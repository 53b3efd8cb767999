/*
 * Turns the command line into one wiring per COM port and later opens what a wiring names.
 * parse_options recognises each port option, hands its value to parse_port, records the result
 * under the port's index, and finally compares the ports pairwise so that no two lead to one
 * place. open_line takes one such wiring and gives back a device line, a pseudo-terminal line or
 * none. Failures are reported as text in `error`, where a wiring is written the way the user types
 * it.
 */
#include "platform/host/options.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/host/pty.h"
#include "platform/host/tty.h"

namespace platform::host {
namespace {

using Kind = PortWiring::Kind;

constexpr std::string_view kPortWords = "DEVICE, pty:PATH or none";

// What a port's value names; false if it is not one of the forms.
bool parse_port(std::string_view value, PortWiring& wiring) {
  struct Form {
    std::string_view prefix;  // empty: the value is the path itself
    Kind kind;
  };
  // Tried in order: the empty prefix matches every value, so it has to stay last. `pty:/tmp/a`
  // gives Pty with path /tmp/a, while `/dev/ttyS0` falls through to Device with the whole text as
  // its path.
  static constexpr Form kForms[] = {{"pty:", Kind::Pty}, {"", Kind::Device}};
  if (value.empty()) return false;
  if (value == "none") {
    wiring = {};
    return true;
  }
  for (const Form& f : kForms) {
    if (value.substr(0, f.prefix.size()) != f.prefix) continue;
    // A bare `pty:` is refused, since no path follows it.
    if (value.size() == f.prefix.size()) return false;
    wiring = {f.kind, std::string(value.substr(f.prefix.size()))};
    return true;
  }
  return false;
}

// Reverses parse_port, so that messages repeat a wiring in the words of the command line.
std::string shown(const PortWiring& w) {
  switch (w.kind) {
    case Kind::None:
      return "none";
    case Kind::Pty:
      return "pty:" + w.path;
    case Kind::Device:
      break;
  }
  return w.path;
}

std::string com_name(int com) { return "COM" + std::to_string(com); }

// One spelling for every way of writing the same place: the directory
// resolved, the last name kept (it may be a link that is to be replaced).
std::string place_of(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) p = path;
  p = p.lexically_normal();
  // weakly_canonical accepts a directory that does not exist yet; if it fails all the same, the
  // unresolved directory serves.
  const fs::path dir = fs::weakly_canonical(p.parent_path(), ec);
  return ((ec ? p.parent_path() : dir) / p.filename()).string();
}

// A port option: --comN VALUE or --comN=VALUE.
int port_option(std::string_view arg) {
  if (arg.size() < 6 || arg.substr(0, 5) != "--com" || arg[5] < '1' || arg[5] > '4') return 0;
  // `--com2` and `--com2=x` give 2; `--com25` gives 0, because a seventh character must be the
  // equals sign.
  if (arg.size() > 6 && arg[6] != '=') return 0;
  return arg[5] - '0';
}

// The two ports lead to the same place: one path (however it is written) or
// one device (under two names). `error` names both ports.
bool same_place(int com_a, const PortWiring& a, int com_b, const PortWiring& b,
                std::string& error) {
  // Ports without a cable never clash; their paths are empty and would otherwise compare equal.
  if (a.kind == Kind::None || b.kind == Kind::None) return false;
  const std::string both = com_name(com_a) + " and " + com_name(com_b);
  if (place_of(a.path) == place_of(b.path)) {
    error = a.path == b.path && a.kind == b.kind
                ? both + " both use " + shown(a)
                : both + " name the same path ('" + shown(a) + "' and '" + shown(b) + "')";
    return true;
  }
  // Different paths can still be one device, as when one is a link: stat follows links, and equal
  // device numbers on two character devices settle it. A path that cannot be examined counts as
  // different here.
  if (a.kind == Kind::Device && b.kind == Kind::Device) {
    struct stat sa {
    }, sb{};
    if (::stat(a.path.c_str(), &sa) == 0 && ::stat(b.path.c_str(), &sb) == 0 &&
        S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev) {
      error = both + " are one device ('" + a.path + "' and '" + b.path + "')";
      return true;
    }
  }
  return false;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, Options& options, std::string& error) {
  options = {};
  // Kept apart from the wirings because `none` leaves a wiring equal to the default, yet a second
  // value for that port is still a mistake.
  std::array<bool, 4> given{};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on, so a mistake after --help still makes the call fail.
      options.help = true;
      continue;
    }
    const int com = port_option(arg);
    if (com == 0) {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
    std::string_view value;
    if (arg.size() > 6) {
      // Position 7 is just past the equals sign; `--com2=` gives an empty value, which parse_port
      // refuses.
      value = arg.substr(7);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      error = "option '" + std::string(arg) + "' needs " + std::string(kPortWords);
      return false;
    }
    const auto index = static_cast<std::size_t>(com - 1);
    PortWiring wiring;
    if (!parse_port(value, wiring)) {
      error = "option '--com" + std::to_string(com) + "': '" + std::string(value) + "' is not " +
              std::string(kPortWords);
      return false;
    }
    if (given[index]) {
      error = com_name(com) + " is given twice ('" + shown(options.com[index]) + "' and '" +
              shown(wiring) + "')";
      return false;
    }
    given[index] = true;
    options.com[index] = std::move(wiring);
  }
  // Runs after all arguments are read, once for each of the six pairs; the first clash found is
  // the one reported.
  for (int a = 1; a <= 4; ++a) {
    for (int b = a + 1; b <= 4; ++b) {
      if (same_place(a, options.com[static_cast<std::size_t>(a - 1)], b,
                     options.com[static_cast<std::size_t>(b - 1)], error)) {
        return false;
      }
    }
  }
  return true;
}

std::string usage_text() {
  return "Usage: pruefplatz [--com1 PORT] [--com2 PORT] [--com3 PORT] [--com4 PORT]\n"
         "\n"
         "Serial-line test station. The program opens COM2 at 9600 baud when it\n"
         "starts; the menu can switch to another COM port. Each option says what\n"
         "the cable of that port leads to (each port at most once, and no two\n"
         "ports to the same device or path):\n"
         "\n"
         "  DEVICE      a serial device, e.g. /dev/ttyUSB0 or /dev/ttyS1. It is\n"
         "              opened exclusively, in raw mode, with the rate, character\n"
         "              format and DTR/RTS the program sets on its UART. A\n"
         "              terminal that a process uses (a login, a shell, a\n"
         "              terminal window) is never taken.\n"
         "  pty:PATH    a pseudo-terminal; PATH becomes a symbolic link to its\n"
         "              slave for another program to open. An old link there\n"
         "              (dangling, or to a pseudo-terminal) is replaced; anything\n"
         "              else is refused. The link is removed at the end. Bytes\n"
         "              sent while nobody reads are lost.\n"
         "  none        no cable (the default for every port not named).\n"
         "\n"
         "If a device cannot be opened the program stops before it takes over the\n"
         "screen and says why; \"port busy\" means another program holds the\n"
         "device. A device that disappears while the station runs (an adapter\n"
         "pulled out) leaves the line silent; the station tries to open it\n"
         "again about once a second and, once it is back (a serial device, or a\n"
         "pseudo-terminal that is nobody's terminal), goes on using it with the\n"
         "current settings.\n"
         "\n"
         "The screen needs a terminal of at least 80 x 50 characters.\n"
         "\n"
         "  -h, --help  show this text\n";
}

// A failure reads like `COM2: pty:/tmp/a: exists and is not a symbolic link`: the port, the wiring
// as typed, then the reason from the backend.
std::unique_ptr<LineBackend> open_line(int com, const PortWiring& wiring, std::string& error) {
  error.clear();
  std::string why;
  std::unique_ptr<LineBackend> line;
  switch (wiring.kind) {
    case Kind::None:
      return nullptr;
    case Kind::Device:
      line = TtyLine::open(wiring.path, why);
      break;
    case Kind::Pty:
      line = PtyLine::open(wiring.path, why);
      break;
  }
  if (!line) error = com_name(com) + ": " + shown(wiring) + ": " + why;
  return line;
}

}  // namespace platform::host
