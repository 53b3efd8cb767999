// The simulator's command line.
#pragma once
#include <string>
#include <vector>

namespace sim {

struct Options {
  std::string family;  // garno, tolv500, tolv600, mirax, kav
  std::string line;    // device path or pty:PATH
  bool quiet = false;
  int terminal_seconds = 0;  // garno, tolv500: the terminal's period
  int bad_check = 0;         // kav: every Nth record with a wrong check
  std::string capture;
  std::string capture_format = "text";  // or "pcapng"
  unsigned baud = 9600;
  // The station's DSR and CTS, which this end's DTR and RTS drive through a
  // null-modem cable; off on purpose with --dsr off / --cts off.
  bool dsr = true, cts = true;
  // A descriptor told "ok" once the line is open, or why not (for the
  // station that starts the simulator); -1: none.
  int ready_fd = -1;
  bool help = false;
  bool version = false;
};

// False with `error` set on a mistake.
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error);
std::string usage_text();

}  // namespace sim
