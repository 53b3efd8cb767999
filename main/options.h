// The command line: which COM port leads where.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "capture/capture.h"
#include "lines/port_kinds.h"
#include "platform/machine.h"
#include "record/journal.h"

namespace cli {

// A port as the lines name it, and as it is written.
using lines::PortWiring;
using lines::spelled;

struct Options {
  std::array<PortWiring, 4> com;  // COM1..COM4; unnamed ports have no cable
  std::string sim_log;            // where simulated devices write; empty: nowhere
  std::string capture;            // the line capture file; empty: none
  capture::Format capture_format = capture::Format::kText;
  std::string journal;  // the journal file, "-" standard output; empty: none
  record::Format journal_format = record::Format::kText;
  std::uint32_t baud = 9600;  // the rate COM2 opens at; one the UART has
  bool headless = false;      // no terminal: keys only from what drives the station
  std::string plan;           // a test plan to run; empty: none
  std::string report;         // where the plan's JUnit report goes; empty: nowhere
  double plan_timeout = 0;    // seconds the whole plan may take; 0: no limit
  std::string decode;         // a capture to decode offline; empty: none
  std::string family;         // of its records where it notes none: "MIRAX", "KAV"
  bool help = false;
  bool version = false;
  bool list_ports = false;
};

// Parses argv; on a mistake returns false with `error` saying what was
// wrong. A port given twice, and two ports that lead to one pty: path or
// one device, are mistakes that name both ports.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error);
std::string usage_text();

// Opens what a port names: null for "none" (and with `error` empty), or on
// failure null with `error` naming the port, the path and the reason. A
// simulated device writes to `sim_log` (empty: nowhere).
std::unique_ptr<platform::LineBackend> open_line(int com, const PortWiring& wiring,
                                                 std::string& error,
                                                 const std::string& sim_log = {});

}  // namespace cli
