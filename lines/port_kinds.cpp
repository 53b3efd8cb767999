/*
 * Turns the text given for a port into a wiring and back, and holds the table that says how each
 * kind of line is opened. parse_port() matches a value against the table's prefixes and stores the
 * kind with the text after the prefix, without judging that text. port_kind() then finds the
 * kind's entry, whose mistake function, where it has one, checks the text and whose open function
 * makes the line from it. The usage and message texts are built from the same entries in table
 * order; "none" has no entry, so each function adds or tests it separately.
 */
#include "lines/port_kinds.h"

#include <string>
#include <utility>

#include "lines/net_line.h"
#include "lines/pty.h"
#include "lines/replay_line.h"
#include "lines/sim_line.h"
#include "lines/tty.h"
#include "paths/sim_families.h"

namespace lines {
namespace {

using Kind = PortWiring::Kind;
using Line = std::unique_ptr<platform::LineBackend>;

std::string no_family(std::string_view rest) {
  return SimLine::names_family(rest)
             ? ""
             : "names no simulated device (" + paths::sim_families_spelled() + ")";
}

// Only the outcome of the split counts here: host and port are dropped, and the entry's open
// function gets the same unsplit text.
std::string no_address(std::string_view rest) {
  std::string host, port;
  return NetLine::split_address(rest, host, port)
             ? ""
             : "needs HOST:PORT with a port number from 1 to 65535";
}

// The device (no prefix) is tried last.
const PortKind kKinds[] = {
    {Kind::Device, "", "DEVICE", Place::kDevice, nullptr,
     [](std::string_view rest, const OpenContext&, std::string& why) -> Line {
       return TtyLine::open(std::string(rest), why);
     },
     "a serial device, e.g. /dev/ttyUSB0 or /dev/ttyS1. It is\n"
     "opened exclusively, in raw mode, with the rate, character\n"
     "format and DTR/RTS the program sets on its UART. A\n"
     "terminal that a process uses (a login, a shell, a\n"
     "terminal window) is never taken.\n"},
    {Kind::Pty, "pty:", "PATH", Place::kPath, nullptr,
     [](std::string_view rest, const OpenContext&, std::string& why) -> Line {
       return PtyLine::open(std::string(rest), why);
     },
     "a pseudo-terminal; PATH becomes a symbolic link to its\n"
     "slave for another program to open. An old link there\n"
     "(dangling, or to a pseudo-terminal) is replaced; anything\n"
     "else is refused. The link is removed at the end. Bytes\n"
     "sent while nobody reads are lost.\n"},
    {Kind::Sim, "sim:", "FAMILY", Place::kOwn, no_family,
     [](std::string_view rest, const OpenContext& context, std::string& why) -> Line {
       return SimLine::open(rest, context.sim_log, why);
     },
     "a simulated device: the station starts pruefplatz-sim\n"
     "FAMILY on a pseudo-terminal of its own and ends it at the\n"
     "end. FAMILY is garno, tolv500, tolv600, mirax or kav, and\n"
     "may be followed by the simulator's options, e.g.\n"
     "'sim:garno --terminal 10' or 'sim:kav --bad-check 3'. A\n"
     "device that ends leaves the line silent.\n"},
    {Kind::Rfc2217, "rfc2217:", "HOST:PORT", Place::kServer, no_address,
     [](std::string_view rest, const OpenContext&, std::string& why) -> Line {
       return NetLine::open(NetLine::Protocol::ComPort, rest, why);
     },
     "a serial device server's port over Telnet with\n"
     "COM-PORT-CONTROL (RFC 2217): the rate, character format\n"
     "and DTR/RTS go to the server's port as on a device.\n"},
    {Kind::Tcp, "tcp:", "HOST:PORT", Place::kServer, no_address,
     [](std::string_view rest, const OpenContext&, std::string& why) -> Line {
       return NetLine::open(NetLine::Protocol::Raw, rest, why);
     },
     "a server's port as a raw byte stream: nothing is set\n"
     "remotely, the server's own settings apply.\n"
     "With ser2net, for example, a line in its ser2net.yaml\n"
     "accepter: telnet(rfc2217),tcp,7000 (or tcp,7001 for raw)\n"
     "with connector: serialdev,/dev/ttyUSB0,9600n82,local\n"
     "serves --com2 rfc2217:HOST:7000 (or tcp:HOST:7001). A\n"
     "server that cannot be reached stops the program; a\n"
     "connection lost later leaves the line silent and is made\n"
     "again about once a second, the settings sent again.\n"},
    {Kind::Replay, "replay:", "FILE", Place::kFile, nullptr,
     [](std::string_view rest, const OpenContext& context, std::string& why) -> Line {
       // The label picks this port's runs out of the capture. If no run carries it, the runs of
       // every label are played.
       return ReplayLine::open(std::string(rest), context.label, why);
     },
     "a line capture (--capture, the station's or the\n"
     "simulator's) played back: what the station received\n"
     "(the device sent, in the simulator's) arrives again at\n"
     "its pace, what the station sends goes nowhere;\n"
     "answers to the station's own requests wait\n"
     "until it has sent them. A file that is not a capture is\n"
     "refused. With --headless the program ends a second\n"
     "after the capture's end.\n"},
};

// Not in kKinds because it opens no line.
constexpr std::string_view kNone = "none";

std::string form(const PortKind& k) { return std::string(k.prefix) + std::string(k.placeholder); }

// "  FORM        first line", a form too long for the column on a line of
// its own; the other lines below the first.
void add_help(std::string& out, std::string_view form, std::string_view help) {
  // Help text starts at column 14, after the indent of 2. "pty:PATH" has 8 characters and gets 4
  // blanks; "tcp:HOST:PORT" has 13, so its help begins on the next line. A form of exactly 12
  // would also move down, as no blank would be left between.
  constexpr std::size_t kColumn = 12;
  out += "  ";
  out += form;
  out += form.size() < kColumn ? std::string(kColumn - form.size(), ' ')
                               : "\n" + std::string(kColumn + 2, ' ');
  bool first = true;
  while (!help.empty()) {
    // Takes one line with its newline. Every help text must end in a newline: otherwise find()
    // gives npos, end wraps to 0, nothing is removed and the loop does not finish.
    const std::size_t end = help.find('\n') + 1;
    if (!first) out += std::string(kColumn + 2, ' ');
    out += help.substr(0, end);
    help.remove_prefix(end);
    first = false;
  }
}

}  // namespace

std::span<const PortKind> port_kinds() { return kKinds; }

const PortKind* port_kind(Kind kind) {
  for (const PortKind& k : kKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

// On false the wiring keeps its former value; on true both of its fields are replaced.
bool parse_port(std::string_view value, PortWiring& wiring) {
  if (value.empty()) return false;
  if (value == kNone) {
    wiring = {};
    return true;
  }
  const PortKind* device = nullptr;
  for (const PortKind& k : kKinds) {
    if (k.prefix.empty()) {
      device = &k;
      continue;
    }
    if (value.substr(0, k.prefix.size()) != k.prefix) continue;
    // A bare prefix such as "sim:" is an error, not a device of that name.
    if (value.size() == k.prefix.size()) return false;
    wiring = {k.kind, std::string(value.substr(k.prefix.size()))};
    return true;
  }
  // No prefix matched, so the whole value is a path; a misspelt prefix ends up here too and shows
  // only when the device is opened. The table must keep its entry without a prefix, or device
  // would be null.
  wiring = {device->kind, std::string(value)};
  return true;
}

std::string spelled(const PortWiring& wiring) {
  // The reverse of parse_port(): kind Tcp with path "host:7001" gives "tcp:host:7001". A device's
  // prefix is empty, so its path comes back unchanged.
  const PortKind* k = port_kind(wiring.kind);
  return k ? std::string(k->prefix) + wiring.path : std::string(kNone);
}

std::string port_words() {
  std::string words;
  for (const PortKind& k : kKinds) words += form(k) + ", ";
  // Cuts the ", " after the last form, so that " or none" can follow it.
  words.resize(words.size() - 2);
  return words + " or " + std::string(kNone);
}

std::string port_help() {
  std::string out;
  for (const PortKind& k : kKinds) add_help(out, form(k), k.help);
  add_help(out, kNone, "no cable (the default for every port not named).\n");
  return out;
}

}  // namespace lines
