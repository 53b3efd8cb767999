// Every kind of line a COM port can be wired to, in one table: how a port's
// value names it, what is wrong with a value, how its line is opened and
// what the usage says of it. The command line, its messages and the wiring
// all read the table, so that a new kind is one entry here.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace lines {

// What a port's cable leads to.
struct PortWiring {
  enum class Kind { None, Device, Pty, Sim, Rfc2217, Tcp, Replay };
  Kind kind = Kind::None;
  // What follows the kind's prefix: a device path, the link path of
  // pty:PATH, for sim:FAMILY the family and the simulator's options,
  // separated by blanks, a server's HOST:PORT or a capture file.
  std::string path;
};

// Where a kind's line leads, for the checks that two ports, or a port and
// a file option, do not lead to one place.
enum class Place {
  kOwn,     // a line of its own on every port
  kPath,    // a path no other port or file option may name
  kDevice,  // a path, and one device under two names is one place too
  kFile,    // a file read once at the start: two ports may play it
  kServer,  // a server's HOST:PORT, which takes one connection
};

// What opening a line needs besides the port's value.
struct OpenContext {
  std::string label;    // the port, "COM2"
  std::string sim_log;  // where simulated devices write; empty: nowhere
};

struct PortKind {
  PortWiring::Kind kind;
  std::string_view prefix;       // empty: the value is the path itself
  std::string_view placeholder;  // what follows the prefix in the usage
  Place place;
  // What is wrong with the value after the prefix, said after the value
  // ("needs HOST:PORT ..."); empty if nothing is. Null: any value will do.
  std::string (*mistake)(std::string_view rest);
  // The line, or null with `why` saying what failed.
  std::unique_ptr<platform::LineBackend> (*open)(std::string_view rest, const OpenContext& context,
                                                 std::string& why);
  std::string_view help;  // the usage's lines, without their indent
};

// Every kind, in the order the usage lists them.
std::span<const PortKind> port_kinds();
// The entry of a kind; null for Kind::None.
const PortKind* port_kind(PortWiring::Kind kind);

// What a port's value names: "none", a prefix and what follows it (not
// empty), or else a device path. False if it is none of them; a value of a
// kind that is wrong in itself is still parsed (see PortKind::mistake).
bool parse_port(std::string_view value, PortWiring& wiring);
// The wiring as it is written: "none", the prefix and the path.
std::string spelled(const PortWiring& wiring);
// "DEVICE, pty:PATH, ... or none", for the messages.
std::string port_words();
// The usage's part on the kinds, "none" last.
std::string port_help();

}  // namespace lines
