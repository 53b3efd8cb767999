/*
 * Turns the command line into an Options value and, in a separate step, opens the line a port's
 * wiring names. One pass over the arguments stores what each option gives, with file and word
 * options described by a table and ports parsed by the functions of lines. Only then are format
 * words, the rate and the plan's time parsed and the options checked against each other, so their
 * order on the command line does not matter. Ports are compared with ports first, then files with
 * files and with ports. The first mistake found ends parsing with its text in `error`.
 */
#include "main/options.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "paths/echoed.h"
#include "paths/rates.h"

namespace cli {
namespace {

using lines::port_words;
using paths::echoed;

// Where a port leads; no cable is a place of its own, as a simulated device is.
lines::Place place(const PortWiring& wiring) {
  // A wiring without a port kind counts as kOwn, so a port that leads nowhere never clashes with
  // another port or a file.
  const lines::PortKind* kind = lines::port_kind(wiring.kind);
  return kind ? kind->place : lines::Place::kOwn;
}

// The path of such a port names a server, not a file: it is compared as plain text and kept out of
// the file checks.
bool networked(const PortWiring& wiring) { return place(wiring) == lines::Place::kServer; }

std::string com_name(int com) { return "COM" + std::to_string(com); }

// One spelling for every way of writing the same place: the directory
// resolved, the last name kept (it may be a link that is to be replaced).
std::string place_of(const std::string& path) {
  namespace fs = std::filesystem;
  // With an error code these calls report failure instead of throwing, and each has a fallback:
  // the path as given, or the directory as far as it was worked out.
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) p = path;
  // Works on the text alone: in /tmp, './a/../x.log' is first '/tmp/./a/../x.log' and then
  // '/tmp/x.log'.
  p = p.lexically_normal();
  // Only the parent goes through link resolution, and it need not exist in full, so files that are
  // yet to be created can be compared too.
  const fs::path dir = fs::weakly_canonical(p.parent_path(), ec);
  return ((ec ? p.parent_path() : dir) / p.filename()).string();
}

// Every option with a value (--capture FILE or --capture=FILE), its place
// in Options and what it needs. One path serves one purpose: each that
// names a file is checked against the others and against the ports.
// The formats' words, the rate and the plan's time as given, parsed once
// all options are read.
struct Formats {
  // The defaults are words as a user would type them and take the same way through the parsers as
  // given ones. An empty plan_timeout means that none was given.
  std::string journal = "text";
  std::string capture = "text";
  std::string baud = "9600";
  std::string plan_timeout;
};

struct ValueOption {
  // Decides how file_taken_twice treats the option: NoFile is left out, two that write may share
  // the null device, and one that writes may not name a capture a port plays back.
  enum Use { Writes, Reads, NoFile };
  std::string_view name;
  std::string Options::*value;  // null: a word or number, parsed at the end
  const char* needs = "a FILE";
  Use use = Writes;
  // Set exactly where `value` is null, since parse_options follows one or the other without a
  // further check. An entry with a null `value` must also be NoFile, because file_taken_twice
  // follows `value` for the rest.
  std::string Formats::*format = nullptr;
};
// An entry's position is also its index in parse_options' record of what was given, which takes
// its size from this table. A new option needs its text in usage_text as well.
const ValueOption kValueOptions[] = {
    {"--sim-log", &Options::sim_log},
    {"--capture", &Options::capture},
    {"--capture-format", nullptr, "text or pcapng", ValueOption::NoFile, &Formats::capture},
    {"--journal", &Options::journal},
    {"--journal-format", nullptr, "text or jsonl", ValueOption::NoFile, &Formats::journal},
    {"--baud", nullptr, "a RATE", ValueOption::NoFile, &Formats::baud},
    {"--plan", &Options::plan, "a FILE", ValueOption::Reads},
    {"--report", &Options::report},
    {"--decode", &Options::decode, "a CAPTURE", ValueOption::Reads},
    {"--family", &Options::family, "MIRAX or KAV", ValueOption::NoFile},
    {"--plan-timeout", nullptr, "SECONDS", ValueOption::NoFile, &Formats::plan_timeout},
};

// The longest a plan's run may be given: more is no limit at all.
constexpr double kLongestPlanTimeout = 1e9;

const ValueOption* value_option(std::string_view arg) {
  // The whole name up to '=' has to match, so '--capture-format=text' is looked up as
  // '--capture-format' and is not taken for '--capture'. Without '=' the name is the whole
  // argument.
  const std::string_view name = arg.substr(0, arg.find('='));
  for (const ValueOption& o : kValueOptions) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// One file under two spellings: the same place, or (both there) one inode.
bool same_file(const std::string& a, const std::string& b) {
  // The comparison by name comes first because it also works for files that do not exist yet,
  // where stat has nothing to compare.
  if (place_of(a) == place_of(b)) return true;
  struct stat sa {
  }, sb{};
  // Finds hard links, and symbolic links too: stat follows them, while place_of keeps the link's
  // own name. If either file is missing they count as different.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The null device keeps nothing, so what one option writes there cannot
// spoil what another does.
bool discards(const std::string& path) {
  struct stat st {};
  // Character device 1,3 is the null device on Linux. Going by number rather than name, a link to
  // it counts as well.
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 &&
         minor(st.st_rdev) == 3;
}

// A file option that names what another file option or a port names, or
// that writes to standard output while the screen is there.
bool file_taken_twice(const Options& options, std::string& error) {
  // The inner loop starts one entry further on, so each pair of options is compared once and the
  // message names them in table order.
  for (auto f = std::begin(kValueOptions); f != std::end(kValueOptions); ++f) {
    if (f->use == ValueOption::NoFile) continue;
    const std::string& path = options.*(f->value);
    if (path.empty()) continue;
    const std::string name(f->name);
    // Without --headless the terminal screen is in use. Only an option that writes is held to
    // this; for one that reads, '-' gets no special treatment here.
    if (path == "-" && f->use == ValueOption::Writes && !options.headless) {
      error = "'" + name + " -' writes to standard output, which needs --headless";
      return true;
    }
    for (auto g = f + 1; g != std::end(kValueOptions); ++g) {
      if (g->use == ValueOption::NoFile) continue;
      const std::string& other = options.*(g->value);
      // Two options that both give '-' have the same place and end up here as one file, so only
      // one of them can have standard output, even with --headless.
      if (other.empty() || !same_file(path, other)) continue;
      // Both have to write: an option that reads the null device while another writes it is still
      // refused.
      if (f->use == ValueOption::Writes && g->use == ValueOption::Writes && discards(path))
        continue;
      error = name + " and " + std::string(g->name) + " name the same file ('" + path + "' and '" +
              other + "')";
      return true;
    }
    for (int com = 1; com <= 4; ++com) {
      const PortWiring& w = options.com[static_cast<std::size_t>(com - 1)];
      // Leaves the ports whose path is something in the file system: not simulated devices, not
      // unwired ports, not servers.
      const bool path_port = place(w) != lines::Place::kOwn && !networked(w);
      if (!path_port || !same_file(w.path, path)) continue;
      // A capture played back is read once, at the start: a file this run
      // writes would be emptied first.
      error = place(w) == lines::Place::kFile && f->use == ValueOption::Writes
                  ? com_name(com) + " plays back '" + w.path + "', which " + name + " writes"
                  : com_name(com) + " and " + name + " name the same path ('" + spelled(w) +
                        "' and '" + path + "')";
      return true;
    }
  }
  return false;
}

// A port option: --comN VALUE or --comN=VALUE.
int port_option(std::string_view arg) {
  // Returns the port number 1 to 4, or 0 for anything else. The length is checked first, so
  // reading the sixth character is within bounds.
  if (arg.size() < 6 || arg.substr(0, 5) != "--com" || arg[5] < '1' || arg[5] > '4') return 0;
  // Only '=' may follow the digit: '--com12' is no port option, and parse_options then reports it
  // as unknown.
  if (arg.size() > 6 && arg[6] != '=') return 0;
  return arg[5] - '0';
}

// The two ports lead to the same place: one path (however it is written) or
// one device (under two names). `error` names both ports.
bool same_place(int com_a, const PortWiring& a, int com_b, const PortWiring& b,
                std::string& error) {
  // A simulated device has a line of its own on every port; a capture may
  // be played on two.
  if (place(a) == lines::Place::kOwn || place(b) == lines::Place::kOwn ||
      (place(a) == lines::Place::kFile && place(b) == lines::Place::kFile)) {
    return false;
  }
  const std::string both = com_name(com_a) + " and " + com_name(com_b);
  // A server's port takes one connection.
  if (networked(a) || networked(b)) {
    // A server and a local path never clash. Two server ports do when their paths are equal letter
    // for letter, even if their kinds differ.
    if (!networked(a) || !networked(b) || a.path != b.path) return false;
    error = a.kind == b.kind ? both + " both use " + spelled(a)
                             : both + " both connect to " + a.path + " ('" + spelled(a) +
                                   "' and '" + spelled(b) + "')";
    return true;
  }
  // Covers the remaining mixes too, such as a device and a capture under one path, whether or not
  // anything exists there yet.
  if (place_of(a.path) == place_of(b.path)) {
    // If path and kind are equal, one spelling is enough for the message; otherwise both are
    // shown, so that the user sees what differs.
    error = a.path == b.path && a.kind == b.kind
                ? both + " both use " + spelled(a)
                : both + " name the same path ('" + spelled(a) + "' and '" + spelled(b) + "')";
    return true;
  }
  if (place(a) == lines::Place::kDevice && place(b) == lines::Place::kDevice) {
    struct stat sa {
    }, sb{};
    // Compares the device number and not the inode, so two separate nodes of one device are found
    // as well as a link and its target. Both must be character devices, as st_rdev means nothing
    // for a plain file.
    if (::stat(a.path.c_str(), &sa) == 0 && ::stat(b.path.c_str(), &sb) == 0 &&
        S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev) {
      error = both + " are one device ('" + a.path + "' and '" + b.path + "')";
      return true;
    }
  }
  return false;
}

}  // namespace

// Returns false with `error` set at the first mistake, and `options` may then be partly filled; on
// success `error` is left alone. --help and --version do not end the pass, so a mistake elsewhere
// is still reported instead of the help.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error) {
  options = {};
  std::array<bool, 4> given{};
  std::array<bool, std::size(kValueOptions)> options_given{};
  Formats formats;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--headless") {
      options.headless = true;
      continue;
    }
    if (arg == "--version" || arg == "--list-ports") {
      (arg == "--version" ? options.version : options.list_ports) = true;
      continue;
    }
    if (const ValueOption* option = value_option(arg)) {
      const std::size_t eq = arg.find('=');
      std::string name = eq == std::string_view::npos ? "" : std::string(arg.substr(eq + 1));
      // Only an option without '=' takes the next argument, and takes it whatever it looks like.
      // '--capture=' therefore has an empty value and is refused, even if another argument
      // follows.
      if (eq == std::string_view::npos && i + 1 < argc) name = argv[++i];
      if (name.empty()) {
        error = "option '" + std::string(arg.substr(0, eq)) + "' needs " + option->needs;
        return false;
      }
      // Given again, it would silently take the place of the first.
      bool& seen = options_given[static_cast<std::size_t>(option - std::begin(kValueOptions))];
      std::string& value = option->value ? options.*(option->value) : formats.*(option->format);
      // The flag decides, not the stored value: formats start with defaults, so '--baud 9600'
      // could not be told from no --baud at all.
      if (seen) {
        error = std::string(option->name) + " is given twice (" + echoed(value) + " and " +
                echoed(name) + ")";
        return false;
      }
      seen = true;
      value = std::move(name);
      continue;
    }
    const int com = port_option(arg);
    if (com == 0) {
      error = "unknown option " + echoed(arg);
      return false;
    }
    std::string_view value;
    // port_option let nothing but '=' stand after the digit, so the value starts at position 7:
    // '--com2=replay:x' gives 'replay:x'. '--com2=' gives an empty value, which goes to parse_port
    // like any other.
    if (arg.size() > 6) {
      value = arg.substr(7);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      error = "option " + echoed(arg) + " needs " + port_words();
      return false;
    }
    const auto index = static_cast<std::size_t>(com - 1);
    PortWiring wiring;
    if (!lines::parse_port(value, wiring)) {
      error =
          "option '--com" + std::to_string(com) + "': " + echoed(value) + " is not " + port_words();
      return false;
    }
    const lines::PortKind* kind = lines::port_kind(wiring.kind);
    // A kind may have its own check of the path, and an empty text from it means there is no
    // objection. Its words follow the value in the message.
    if (const std::string mistake = kind && kind->mistake ? kind->mistake(wiring.path) : "";
        !mistake.empty()) {
      error = "option '--com" + std::to_string(com) + "': " + echoed(value) + " " + mistake;
      return false;
    }
    // Checked once the second value has parsed, so that the message can spell out both wirings.
    if (given[index]) {
      error = com_name(com) + " is given twice (" + echoed(spelled(options.com[index])) + " and " +
              echoed(spelled(wiring)) + ")";
      return false;
    }
    given[index] = true;
    options.com[index] = std::move(wiring);
  }
  // Not tied to --journal, since --decode prints in this format too.
  if (!record::parse_format(formats.journal, options.journal_format)) {
    error = "option '--journal-format': '" + formats.journal + "' is not text or jsonl";
    return false;
  }
  if (!capture::parse_format(formats.capture, options.capture_format)) {
    error = "option '--capture-format': '" + formats.capture + "' is not text or pcapng";
    return false;
  }
  // Looks at the parsed format, so '--capture-format text' without a capture passes: it asks for
  // nothing but the default.
  if (options.capture_format != capture::Format::kText && options.capture.empty()) {
    error = "option '--capture-format' needs a capture (--capture FILE)";
    return false;
  }
  // A plan's lines between the blocks would leave a file nothing reads.
  if (options.capture_format == capture::Format::kPcapng && options.capture == "-" &&
      !options.plan.empty()) {
    error = "'--capture -' in pcapng and a plan's lines cannot share standard output";
    return false;
  }
  if (std::string why; !paths::parse_rate(formats.baud, options.baud, why)) {
    error = "option '--baud': " + why;
    return false;
  }
  // Lets 'kav' be given for 'KAV'. The cast to unsigned char is needed because toupper is
  // undefined for negative values, which a plain char may hold.
  for (char& c : options.family) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!options.family.empty() && options.family != "MIRAX" && options.family != "KAV") {
    error = "option '--family': '" + options.family + "' is not MIRAX or KAV";
    return false;
  }
  if (!options.family.empty() && options.decode.empty()) {
    error = "option '--family' needs a capture to decode (--decode CAPTURE)";
    return false;
  }
  // Decoding opens no line and writes only to standard output.
  if (!options.decode.empty()) {
    // Goes by the port options given, not by the wirings, so any --comN counts here whatever it
    // leads to.
    const bool wired = std::find(std::begin(given), std::end(given), true) != std::end(given);
    if (wired || !options.plan.empty() || !options.capture.empty() || !options.journal.empty() ||
        !options.sim_log.empty()) {
      error =
          "option '--decode' opens no line and writes only to standard output: it takes "
          "no port, plan, capture, journal or simulator log";
      return false;
    }
  }
  // Also catches --report with --decode: a plan was refused just above, so there is none here.
  // --plan-timeout fares the same below.
  if (!options.report.empty() && options.plan.empty()) {
    error = "option '--report' needs a plan (--plan FILE)";
    return false;
  }
  if (const std::string& timeout = formats.plan_timeout; !timeout.empty()) {
    char* end = nullptr;
    options.plan_timeout = std::strtod(timeout.c_str(), &end);
    // The whole text must be a number: for '30s' strtod stops at the 's' and the value is refused,
    // while '1e3' is 1000 seconds. Written as !(x > 0), the test refuses NaN too, and the upper
    // limit refuses infinity.
    if (end == timeout.c_str() || *end != '\0' || !(options.plan_timeout > 0) ||
        options.plan_timeout > kLongestPlanTimeout) {
      error = "option '--plan-timeout': " + echoed(timeout) + " is not a number of seconds above 0";
      return false;
    }
    if (options.plan.empty()) {
      error = "option '--plan-timeout' needs a plan (--plan FILE)";
      return false;
    }
  }
  // Each of the six pairs is looked at once, the lower port first, and the first clash is the one
  // reported.
  for (int a = 1; a <= 4; ++a) {
    for (int b = a + 1; b <= 4; ++b) {
      if (same_place(a, options.com[static_cast<std::size_t>(a - 1)], b,
                     options.com[static_cast<std::size_t>(b - 1)], error)) {
        return false;
      }
    }
  }
  // The result is turned round: file_taken_twice returns true for a clash and has then set
  // `error`.
  return !file_taken_twice(options, error);
}

std::string usage_text() {
  // The part on ports comes from lines::port_help(); the rest is fixed text, where defaults such
  // as 9600 and text are written out and must be kept in step with Formats.
  return "Usage: pruefplatz [--com1 PORT] [--com2 PORT] [--com3 PORT] [--com4 PORT]\n"
         "                  [--sim-log FILE] [--capture FILE] [--journal FILE]\n"
         "                  [--capture-format text|pcapng]\n"
         "                  [--journal-format text|jsonl] [--baud RATE] [--headless]\n"
         "                  [--plan FILE [--report FILE] [--plan-timeout SECONDS]]\n"
         "       pruefplatz --decode CAPTURE [--family MIRAX|KAV]\n"
         "                  [--journal-format text|jsonl]\n"
         "       pruefplatz --list-ports | --version | --help\n"
         "\n"
         "Serial-line test station. The program opens COM2 at 9600 baud (or the\n"
         "rate --baud gives) when it starts; the menu can switch to another COM\n"
         "port or rate. Each option says what the cable of that port leads to\n"
         "(each port at most once, and no two ports to the same device or path):\n"
         "\n" +
         lines::port_help() +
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
         "  --sim-log FILE  what the simulated devices print (a line per message),\n"
         "                  which otherwise goes nowhere\n"
         "  --capture FILE  every byte of every line, both directions, as text: a\n"
         "                  line per run of bytes in one direction, with the\n"
         "                  milliseconds since the start, RX or TX, hex and text;\n"
         "                  '-' is standard output (with --headless)\n"
         "  --capture-format text|pcapng\n"
         "                  the capture as text (the default) or as pcapng for\n"
         "                  Wireshark: an interface per port, a packet per run\n"
         "                  with its direction, each exchange's result as the\n"
         "                  comment of the packet that ends it\n"
         "  --journal FILE  a line per event, with the milliseconds since the\n"
         "                  start: each line the message window shows, each\n"
         "                  exchange and its result, records sent and received,\n"
         "                  port and line changes; '-' is standard output\n"
         "                  (with --headless)\n"
         "  --journal-format text|jsonl\n"
         "                  the journal as text (the default) or as JSON Lines\n"
         "  --baud RATE     the rate COM2 opens at instead of 9600: 115200 divided\n"
         "                  by a whole number (115200, 57600, 38400, ..., 16457,\n"
         "                  ...); the menu's Baud Rate shows it, as 65535 for 115200\n"
         "  --headless      no terminal: the screen is kept but not drawn, and\n"
         "                  keys come only from what drives the station; it\n"
         "                  ends on SIGTERM or SIGINT, or a second after the\n"
         "                  captures played back (replay:) are through\n"
         "  --list-ports    list the serial devices of this machine\n"
         "  --decode CAPTURE\n"
         "                  print every block and record of a text capture (the\n"
         "                  station's or the simulator's) in the journal's format\n"
         "                  with the capture's times: the handshake as its bytes\n"
         "                  show it, what each message means and the lines the\n"
         "                  station's decoders make of what it received; no\n"
         "                  screen, no line\n"
         "  --family MIRAX|KAV\n"
         "                  the family of the records of a capture that notes none\n"
         "  --plan FILE     run a test plan (Lua) against the wired ports and end;\n"
         "                  a line per step, exit status 0 all passed, 1 a step\n"
         "                  failed or the run was ended, 2 the plan cannot run\n"
         "  --report FILE   the plan's steps as JUnit XML\n"
         "  --plan-timeout SECONDS\n"
         "                  end the plan's run as failed after SECONDS (the\n"
         "                  report is written all the same)\n"
         "  --version       show the version\n"
         "  -h, --help      show this text\n";
}

std::unique_ptr<platform::LineBackend> open_line(int com, const PortWiring& wiring,
                                                 std::string& error, const std::string& sim_log) {
  // Null has two meanings that the caller tells apart by `error`: empty, the port has no line;
  // set, the line could not be opened. Text left from an earlier call would turn the first into
  // the second.
  error.clear();
  const lines::PortKind* kind = lines::port_kind(wiring.kind);
  if (!kind) return nullptr;
  std::string why;
  // The reason is collected apart from `error`, so that the port and its wiring can be put in
  // front of it.
  auto line = kind->open(wiring.path, {com_name(com), sim_log}, why);
  if (!line) {
    error = com_name(com) + ": " + spelled(wiring) + ": " + why;
    return nullptr;
  }
  // TtyLine passes port() along when it reports its device lost or back, so the number is set
  // before the caller gets the line.
  line->set_port(com);
  return line;
}

}  // namespace cli
