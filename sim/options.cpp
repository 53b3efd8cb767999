/*
 * Turns the command line into Options and holds the help text. parse_options goes through the
 * arguments once, stores option values as it meets them and sets other words aside; after that it
 * checks the words and the options that depend on the family or on each other, so their order on
 * the command line does not matter to these checks. It stops at the first error, leaving o partly
 * filled and error set. With help or version asked for, the later checks are skipped.
 */
#include "sim/options.h"

#include <charconv>

#include "paths/echoed.h"
#include "paths/rates.h"
#include "paths/sim_families.h"

namespace sim {
namespace {

using paths::echoed;

bool number(const std::string& text, long low, long high, long& value) {
  const char* end = text.data() + text.size();
  // from_chars takes neither leading blanks nor a plus sign, and p == end refuses trailing
  // characters: "12x" stops at the x. A number too large for long shows in ec. value may have been
  // changed even when the result is false.
  const auto [p, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc{} && p == end && value >= low && value <= high;
}

}  // namespace

bool parse_options(const std::vector<std::string>& args, Options& o, std::string& error) {
  o = {};
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Reads the value that follows the current option and moves i onto it, so the loop does not
    // take it for a word. a still refers to the option after the move, which the messages rely on.
    auto value = [&](long low, long high, long& v) {
      if (i + 1 >= args.size()) {
        error = "option " + echoed(a) + " needs a value";
        return false;
      }
      if (!number(args[++i], low, high, v)) {
        error = "option " + echoed(a) + ": " + echoed(args[i]) + " is not a number from " +
                std::to_string(low) + " to " + std::to_string(high);
        return false;
      }
      return true;
    };
    long v = 0;
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "-q" || a == "--quiet") {
      o.quiet = true;
    } else if (a == "--terminal") {
      // The range starts at 1, so that 0 can stand for an absent option in the checks after the
      // loop.
      if (!value(1, 3600, v)) return false;
      o.terminal_seconds = static_cast<int>(v);
    } else if (a == "--bad-check") {
      if (!value(1, 1000000, v)) return false;
      o.bad_check = static_cast<int>(v);
    } else if (a == "--baud") {
      std::uint32_t rate = 0;
      std::string why;
      if (i + 1 >= args.size()) {
        error = "option '--baud' needs a value";
        return false;
      }
      // Not read through the lambda above: parse_rate has its own rule for what is a rate and says
      // why it refuses one.
      if (!paths::parse_rate(args[++i], rate, why)) {
        error = "option '--baud': " + why;
        return false;
      }
      o.baud = rate;
    } else if (a == "--dsr" || a == "--cts") {
      // A missing value becomes an empty word and fails the same test as a wrong one.
      const std::string word = i + 1 < args.size() ? args[++i] : "";
      if (word != "on" && word != "off") {
        error = "option " + echoed(a) + " needs on or off";
        return false;
      }
      (a == "--dsr" ? o.dsr : o.cts) = word == "on";
    } else if (a == "--ready-fd") {
      if (!value(0, 1023, v)) return false;
      o.ready_fd = static_cast<int>(v);
    } else if (a == "--capture") {
      // An empty name is refused here because run takes an empty capture as no capture at all.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "option '--capture' needs a file";
        return false;
      }
      o.capture = args[++i];
    } else if (a == "--capture-format") {
      // run ignores the result of parse_format, so the names have to be held to these two here.
      if (i + 1 >= args.size() || (args[i + 1] != "text" && args[i + 1] != "pcapng")) {
        error = "option '--capture-format' needs text or pcapng";
        return false;
      }
      o.capture_format = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + echoed(a);
      return false;
    } else {
      // A lone "-" also lands here, as the test for options asks for more than one character.
      words.push_back(a);
    }
  }
  // Help and version need neither family nor line, but a bad option anywhere has already been
  // refused.
  if (o.help || o.version) return true;
  if (words.size() != 2) {
    error = "needs a FAMILY and a LINE";
    return false;
  }
  o.family = words[0];
  o.line = words[1];
  if (!paths::is_sim_family(o.family)) {
    error = "unknown family " + echoed(o.family) + " (" + paths::sim_families_spelled() + ")";
    return false;
  }
  if (o.terminal_seconds && o.family != "garno" && o.family != "tolv500") {
    error = "option '--terminal' is for garno and tolv500";
    return false;
  }
  // Asking for text without a capture passes, since it cannot be told from the default.
  if (o.capture_format != "text" && o.capture.empty()) {
    error = "option '--capture-format' needs a capture (--capture FILE)";
    return false;
  }
  if (o.bad_check && o.family != "kav") {
    error = "option '--bad-check' is for kav";
    return false;
  }
  return true;
}

// The defaults and names in it are plain text: a changed rate, period, family or option has to be
// changed here as well.
std::string usage_text() {
  return "Usage: pruefplatz-sim FAMILY LINE [options]\n"
         "\n"
         "Plays one device on a serial line, as the test station's other end.\n"
         "\n"
         "FAMILY\n"
         "  garno    a GARNO 4 node: bon records, no-bons, version, reports, tables\n"
         "  tolv500  a TOLV 500 terminal: bookings and table requests, answers checked\n"
         "  tolv600  a TOLV 600 terminal: takes credits and clear-totals commands\n"
         "  mirax    a MIRAX device: bon records on a poll, \"R\" for every record\n"
         "  kav      a KAV device: records with their check character, \"R\" or \"F\"\n"
         "\n"
         "LINE\n"
         "  DEVICE     a serial device, or the station's pseudo-terminal link\n"
         "             (pruefplatz --com2 pty:/tmp/pruefplatz-com2 makes one)\n"
         "  pty:PATH   a pseudo-terminal of its own, its slave linked at PATH for\n"
         "             the station: pruefplatz --com2 PATH\n"
         "\n"
         "Options\n"
         "  --terminal SECONDS  garno: also play a terminal that sends a table\n"
         "                      request or a bon record every SECONDS and checks the\n"
         "                      station's table answer; tolv500: the period of its\n"
         "                      messages (5 s without the option)\n"
         "  --bad-check N       kav: send every Nth record with a wrong check\n"
         "  --capture FILE      write every byte of the line to FILE as text\n"
         "  --capture-format text|pcapng\n"
         "                      the capture as text or as pcapng for Wireshark\n"
         "                      (inbound: what this program received)\n"
         "  --baud RATE         the line's rate (9600), 115200 divided by a whole\n"
         "                      number as on the station: set on a device; on any line\n"
         "                      it sets how long the device waits for the other side\n"
         "  --dsr on|off        DTR of this end, the station's DSR through a null-\n"
         "                      modem cable (on): off plays a device that is not\n"
         "                      ready; only where the line has modem lines (a serial\n"
         "                      device; not a pseudo-terminal)\n"
         "  --cts on|off        the same with RTS, the station's CTS\n"
         "  -q, --quiet         no line per message\n"
         "  --ready-fd N        write \"ok\" to descriptor N once the line is open, or\n"
         "                      why it cannot be (for a program that starts this one)\n"
         "  --version           the version\n"
         "  -h, --help          this text\n"
         "\n"
         "Each message sent (->) or received (<-) is printed as one line with the\n"
         "time, the message and what it means; notes on checks and failures are\n"
         "indented. SIGTERM, SIGINT and SIGHUP end the program.\n";
}

}  // namespace sim
