/*
 * Checks how a command line becomes an Options value, how mistakes in it are worded, and how
 * open_line turns one port's wiring into a line. The parsing tests go through the helper parse,
 * which adds the program name, so the tables list only what a user would type. Single mistakes are
 * matched by a fragment of the message, clashes between ports and files by the whole message. The
 * clash cases use a real pseudo-terminal, a symbolic link and a temporary directory, because
 * different spellings of one place have to be recognised.
 */
#include "main/options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "paths/serial_ports.h"
#include "tests/support/temp_dir.h"

namespace cli {
namespace {

using Kind = PortWiring::Kind;

// Works on its own copy of the arguments, so putting the program name in front as argv[0] leaves
// the case tables as they are.
bool parse(std::vector<const char*> args, Options& o, std::string& error) {
  args.insert(args.begin(), "pruefplatz");
  return parse_options(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(Options, PortsAndHelp) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse({}, o, error));
  for (const PortWiring& p : o.com) EXPECT_EQ(p.kind, Kind::None);
  EXPECT_FALSE(o.help);

  // The ports come out of order and in both spellings, a separate value or one after '='. COMn
  // lands in com[n - 1], the 'pty:' prefix is stripped, a bare path means a device, and a space
  // inside a path survives.
  ASSERT_TRUE(parse(
      {"--com2", "pty:/tmp/x", "--com1", "/dev/ttyS0", "--com4=none", "--com3=pty:a b"}, o, error))
      << error;
  EXPECT_EQ(o.com[0].kind, Kind::Device);
  EXPECT_EQ(o.com[0].path, "/dev/ttyS0");
  EXPECT_EQ(o.com[1].kind, Kind::Pty);
  EXPECT_EQ(o.com[1].path, "/tmp/x");
  EXPECT_EQ(o.com[2].kind, Kind::Pty);
  EXPECT_EQ(o.com[2].path, "a b");
  EXPECT_EQ(o.com[3].kind, Kind::None);

  EXPECT_FALSE(o.headless);
  ASSERT_TRUE(parse({"--headless", "--com2", "none"}, o, error)) << error;
  EXPECT_TRUE(o.headless);

  ASSERT_TRUE(parse({"--help"}, o, error));
  EXPECT_TRUE(o.help);
  ASSERT_TRUE(parse({"-h"}, o, error));
  EXPECT_TRUE(o.help);
  EXPECT_NE(usage_text().find("port busy"), std::string::npos);
  EXPECT_NE(usage_text().find("pty:PATH"), std::string::npos);
}

TEST(Options, SimulatedDevicesAndFiles) {
  Options o;
  std::string error;
  // What follows 'sim:' stays whole in path, family and arguments together; it is not split at the
  // blanks here.
  ASSERT_TRUE(parse({"--com2", "sim:garno --terminal 5", "--com1=sim:kav", "--sim-log", "a.log",
                     "--capture=c.txt"},
                    o, error))
      << error;
  EXPECT_EQ(o.com[1].kind, Kind::Sim);
  EXPECT_EQ(o.com[1].path, "garno --terminal 5");
  EXPECT_EQ(o.com[0].kind, Kind::Sim);
  EXPECT_EQ(o.com[0].path, "kav");
  EXPECT_EQ(o.sim_log, "a.log");
  EXPECT_EQ(o.capture, "c.txt");
  EXPECT_EQ(o.journal, "");
  EXPECT_EQ(o.journal_format, record::Format::kText);
  EXPECT_EQ(o.capture_format, capture::Format::kText);
  EXPECT_EQ(o.baud, 9600u);
  ASSERT_TRUE(parse({"--journal", "-", "--headless", "--journal-format=jsonl", "--baud", "115200"},
                    o, error))
      << error;
  EXPECT_EQ(o.baud, 115200u);
  EXPECT_EQ(o.journal, "-");
  EXPECT_EQ(o.journal_format, record::Format::kJsonLines);
  ASSERT_TRUE(parse({"--headless", "--capture", "-", "--capture-format", "pcapng"}, o, error))
      << error;
  EXPECT_EQ(o.capture, "-");
  EXPECT_EQ(o.capture_format, capture::Format::kPcapng);
  // 0 means the option was absent; it cannot be mistaken for a given value, because a timeout of 0
  // is refused.
  EXPECT_EQ(o.plan_timeout, 0);
  ASSERT_TRUE(parse({"--plan", "p.lua", "--plan-timeout", "2.5"}, o, error)) << error;
  EXPECT_EQ(o.plan_timeout, 2.5);
  EXPECT_NE(usage_text().find("sim:FAMILY"), std::string::npos);
  EXPECT_NE(usage_text().find("--capture FILE"), std::string::npos);
  // --decode refuses ports and a journal, yet it is accepted after earlier calls set both on the
  // same o, so values from a previous call do not count.
  ASSERT_TRUE(parse({"--decode", "c.txt", "--family=kav", "--journal-format", "jsonl"}, o, error))
      << error;
  EXPECT_EQ(o.decode, "c.txt");
  // The family is turned to upper case, so 'kav' and 'KAV' mean the same.
  EXPECT_EQ(o.family, "KAV");
  EXPECT_NE(usage_text().find("--decode CAPTURE"), std::string::npos);
}

TEST(Options, NetworkPorts) {
  Options o;
  std::string error;
  // Ports 65535 and 1 are the two ends of the accepted range. An IPv6 address has brackets, since
  // its own colons would otherwise run into the one before the port.
  ASSERT_TRUE(parse({"--com1", "rfc2217:server.example:7000", "--com2=tcp:[::1]:65535", "--com3",
                     "tcp:127.0.0.1:1"},
                    o, error))
      << error;
  EXPECT_EQ(o.com[0].kind, Kind::Rfc2217);
  EXPECT_EQ(o.com[0].path, "server.example:7000");
  // spelled() puts back the prefix that parsing took off, giving the text as the user typed it.
  EXPECT_EQ(spelled(o.com[0]), "rfc2217:server.example:7000");
  EXPECT_EQ(o.com[1].kind, Kind::Tcp);
  EXPECT_EQ(o.com[1].path, "[::1]:65535");
  EXPECT_EQ(spelled(o.com[2]), "tcp:127.0.0.1:1");
  EXPECT_NE(usage_text().find("rfc2217:HOST:PORT"), std::string::npos);
  EXPECT_NE(usage_text().find("ser2net"), std::string::npos);
}

TEST(Options, MistakesAreNamed) {
  struct Case {
    std::vector<const char*> args;
    const char* in_message;
  };
  // The network rows try each part of HOST:PORT: an empty host, empty brackets, and a port that is
  // missing, 0, 65536, signed, a service name or followed by a letter. --com22 and --captures must
  // not pass for the shorter names they begin with. The timeout rows include text that ordinary
  // number parsing would accept, such as nan and -5, and 1e300, which is above 0 but still
  // refused.
  const Case cases[] = {
      {{"--com5", "x"}, "--com5"},
      {{"--baud", "12345"}, "option '--baud': '12345' is not a rate of the serial port"},
      {{"--baud=230400"}, "the fastest is 115200"},
      {{"--baud"}, "option '--baud' needs a RATE"},
      {{"com2"}, "com2"},
      {{"--com2"}, "needs"},
      {{"--com1", "/dev/ttyS0", "--com3"}, "--com3"},
      {{"--com2", ""}, "--com2"},
      {{"--com2="}, "--com2"},
      {{"--com2", "pty:"}, "pty:"},
      {{"--com22", "x"}, "--com22"},
      {{"--com2", "sim:"}, "sim:"},
      {{"--com2", "sim:garno4"}, "'sim:garno4' names no simulated device (garno, tolv500"},
      {{"--com2", "sim: --terminal 5"}, "names no simulated device"},
      {{"--sim-log"}, "option '--sim-log' needs a FILE"},
      {{"--capture="}, "option '--capture' needs a FILE"},
      {{"--captures", "x"}, "unknown option '--captures'"},
      {{"--com2", "tcp:"}, "tcp:"},
      {{"--com2", "tcp:host"}, "'tcp:host' needs HOST:PORT with a port number from 1 to 65535"},
      {{"--com2", "rfc2217::7000"}, "needs HOST:PORT"},
      {{"--com2", "rfc2217:[]:7000"}, "needs HOST:PORT"},
      {{"--com2", "tcp:host:"}, "needs HOST:PORT"},
      {{"--com2", "tcp:host:0"}, "needs HOST:PORT"},
      {{"--com2", "tcp:host:65536"}, "needs HOST:PORT"},
      {{"--com2", "tcp:host:7000x"}, "needs HOST:PORT"},
      {{"--com2", "tcp:host:-1"}, "needs HOST:PORT"},
      {{"--com2", "tcp:host:telnet"}, "needs HOST:PORT"},
      {{"--journal"}, "option '--journal' needs a FILE"},
      {{"--com2", "replay:"}, "'replay:' is not DEVICE"},
      {{"--journal-format"}, "option '--journal-format' needs text or jsonl"},
      {{"--journal-format=json"}, "option '--journal-format': 'json' is not text or jsonl"},
      {{"--capture=c", "--capture-format=pcap"},
       "option '--capture-format': 'pcap' is not text or pcapng"},
      {{"--capture-format", "pcapng"},
       "option '--capture-format' needs a capture (--capture FILE)"},
      {{"--capture-format"}, "option '--capture-format' needs text or pcapng"},
      {{"--headless", "--capture", "-", "--journal", "-"}, "name the same file"},
      {{"--headless", "--capture=-", "--capture-format=pcapng", "--plan", "p.lua"},
       "'--capture -' in pcapng and a plan's lines cannot share standard output"},
      {{"--plan", "p.lua", "--plan-timeout"}, "option '--plan-timeout' needs SECONDS"},
      {{"--plan", "p.lua", "--plan-timeout", "0"}, "'0' is not a number of seconds above 0"},
      {{"--plan", "p.lua", "--plan-timeout=-5"}, "'-5' is not a number of seconds above 0"},
      {{"--plan", "p.lua", "--plan-timeout=nan"}, "'nan' is not a number of seconds above 0"},
      {{"--plan", "p.lua", "--plan-timeout=1e300"}, "'1e300' is not a number of seconds"},
      {{"--plan", "p.lua", "--plan-timeout=10s"}, "'10s' is not a number of seconds above 0"},
      {{"--plan-timeout=10"}, "option '--plan-timeout' needs a plan (--plan FILE)"},
      {{"--journal", "-"}, "'--journal -' writes to standard output, which needs --headless"},
      {{"--capture", "-"}, "'--capture -' writes to standard output, which needs --headless"},
      {{"--sim-log=-"}, "'--sim-log -' writes to standard output, which needs --headless"},
      {{"--decode"}, "option '--decode' needs a CAPTURE"},
      {{"--decode", "c.txt", "--family", "tolv"}, "option '--family': 'TOLV' is not MIRAX or KAV"},
      {{"--family", "kav"}, "option '--family' needs a capture to decode (--decode CAPTURE)"},
      {{"--decode", "c.txt", "--com2", "sim:kav"}, "option '--decode' opens no line"},
      {{"--decode", "c.txt", "--journal", "j.txt"}, "option '--decode' opens no line"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(parse(c.args, o, error)) << c.in_message;
    EXPECT_NE(error.find(c.in_message), std::string::npos) << error;
  }
}

// A value echoed in a message is cut, with an ellipsis.
TEST(Options, LongValuesAreCutInMessages) {
  // 'sim:' counts towards the 80 characters kept, so 76 of the g's remain; of the option, two
  // dashes and 78 x's.
  const std::string family = "sim:" + std::string(100000, 'g');
  const std::string option = "--" + std::string(100000, 'x');
  struct Case {
    std::vector<const char*> args;
    std::string message;
  } cases[] = {
      {{"--com2", family.c_str()},
       "option '--com2': '" + family.substr(0, 80) + "\u2026' names no simulated device"},
      {{option.c_str()}, "unknown option '" + option.substr(0, 80) + "\u2026'"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(parse(c.args, o, error));
    // Only the start is compared: for the simulated device the message goes on with the list of
    // known names. The limit of 200 bytes still shows that the long value is nowhere repeated in
    // full.
    EXPECT_EQ(error.substr(0, c.message.size()), c.message);
    EXPECT_LT(error.size(), 200u);
  }
}

// Two ports can never share a line: the mistake names both, whichever way
// the place is written.
TEST(Options, WiringMistakesNameBothPorts) {
  fdtest::TempDir dir;
  // A real pseudo-terminal gives a device node that two paths can reach, its own and a link to it.
  // The master stays open to the end, because the slave's node goes away with it.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string device = ::ptsname(master);
  const std::string alias = dir / "ttyUSB0";
  ASSERT_EQ(::symlink(device.c_str(), alias.c_str()), 0);
  const std::string x = dir / "x", other = dir / "y";
  // Another spelling of x. The directory sub must exist for '..' to resolve, while x itself is not
  // created here, so the comparison has to work for a file that does not exist yet.
  const std::string x_again = dir.path() + "/./sub/../x";
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);

  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  };
  // Pairs are named in a fixed order, not the order typed: the lower port first, a port before an
  // option, --sim-log before --capture before --journal. An option given twice quotes its values
  // as typed, and even 'none' counts as one. Two ports may replay one file, but a replayed file
  // must not also be written or used as the plan. Host and port decide for network lines, so tcp:
  // and rfc2217: to h:7000 clash while 7001 does not. Outputs may share /dev/null, but the plan
  // and an output may not.
  const Case cases[] = {
      {{"--com2", "/dev/ttyUSB0", "--com2", "none"},
       "COM2 is given twice ('/dev/ttyUSB0' and 'none')"},
      {{"--com3=pty:" + x, "--com3", "pty:" + x},
       "COM3 is given twice ('pty:" + x + "' and 'pty:" + x + "')"},
      {{"--com1", "pty:" + x, "--com3", "pty:" + x}, "COM1 and COM3 both use pty:" + x},
      {{"--com1", "pty:" + x, "--com2", "pty:" + x_again},
       "COM1 and COM2 name the same path ('pty:" + x + "' and 'pty:" + x_again + "')"},
      {{"--com4", x, "--com2", "pty:" + x},
       "COM2 and COM4 name the same path ('pty:" + x + "' and '" + x + "')"},
      {{"--com1", "/dev/ttyS0", "--com4", "/dev/ttyS0"}, "COM1 and COM4 both use /dev/ttyS0"},
      {{"--com1", device, "--com2", alias},
       "COM1 and COM2 are one device ('" + device + "' and '" + alias + "')"},
      {{"--com1", "pty:" + x, "--com2", "pty:" + other, "--com3", device}, ""},
      {{"--com1", "none", "--com2", "none"}, ""},
      {{"--com1", "sim:garno", "--com2", "sim:garno"}, ""},      // a line of its own each
      {{"--com1", "replay:" + x, "--com2", "replay:" + x}, ""},  // read, not taken
      {{"--com2", "replay:" + x, "--capture", x_again},
       "COM2 plays back '" + x + "', which --capture writes"},
      {{"--journal", x, "--com3", "replay:" + x},
       "COM3 plays back '" + x + "', which --journal writes"},
      {{"--com1", x, "--com4", "replay:" + x_again},
       "COM1 and COM4 name the same path ('" + x + "' and 'replay:" + x_again + "')"},
      {{"--plan", x, "--com2", "replay:" + x},
       "COM2 and --plan name the same path ('replay:" + x + "' and '" + x + "')"},
      {{"--com1", "tcp:h:7000", "--com3", "tcp:h:7000"}, "COM1 and COM3 both use tcp:h:7000"},
      {{"--com1", "tcp:h:7000", "--com2", "rfc2217:h:7000"},
       "COM1 and COM2 both connect to h:7000 ('tcp:h:7000' and 'rfc2217:h:7000')"},
      {{"--com1", "tcp:h:7000", "--com2", "rfc2217:h:7001", "--com3", "h:7000"}, ""},
      // A file serves one purpose: not two options, not an option and a port.
      {{"--capture", x, "--sim-log", x_again},
       "--sim-log and --capture name the same file ('" + x_again + "' and '" + x + "')"},
      {{"--com1", "pty:" + x, "--capture", x},
       "COM1 and --capture name the same path ('pty:" + x + "' and '" + x + "')"},
      {{"--com3", alias, "--sim-log=" + device},
       "COM3 and --sim-log name the same path ('" + alias + "' and '" + device + "')"},
      {{"--capture", "-", "--sim-log", "-", "--headless"},
       "--sim-log and --capture name the same file ('-' and '-')"},
      {{"--journal", x, "--capture", x},
       "--capture and --journal name the same file ('" + x + "' and '" + x + "')"},
      {{"--com2", x, "--journal=" + x},
       "COM2 and --journal name the same path ('" + x + "' and '" + x + "')"},
      {{"--com1", "pty:" + x, "--capture", other, "--sim-log", dir / "z"}, ""},
      // Nor is an option given again: the first file would never be made.
      {{"--journal", x, "--journal=" + other},
       "--journal is given twice ('" + x + "' and '" + other + "')"},
      {{"--capture", x, "--capture", x}, "--capture is given twice ('" + x + "' and '" + x + "')"},
      {{"--journal-format", "jsonl", "--journal-format", "text"},
       "--journal-format is given twice ('jsonl' and 'text')"},
      // What the null device is given is gone, whoever writes it.
      {{"--capture", "/dev/null", "--journal", "/dev/null", "--sim-log", "/dev/null"}, ""},
      {{"--plan", "/dev/null", "--report", "/dev/null"},
       "--plan and --report name the same file ('/dev/null' and '/dev/null')"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args;
    for (const std::string& a : c.args) args.push_back(a.c_str());
    Options o;
    std::string error;
    // Accepted exactly when no message is expected. The second argument labels a failure, so each
    // row needs at least two.
    EXPECT_EQ(parse(args, o, error), c.error.empty()) << c.args[1];
    EXPECT_EQ(error, c.error);
  }
  ::close(master);
}

TEST(Options, OpeningNamesPortPathAndReason) {
  std::string error;
  // A port with nothing attached also gives nullptr, but with an empty message; the caller has to
  // look at the message to tell that from a failure.
  EXPECT_EQ(open_line(2, {}, error), nullptr);
  EXPECT_TRUE(error.empty());

  // A path that is not there: the devices that are.
  EXPECT_EQ(open_line(3, {Kind::Device, "/nonexistent/ttyX"}, error), nullptr);
  // The expected list is built from serial_ports() on the machine at hand, so the test holds with
  // devices and without. Each entry is on its own line, with its by_id name after two blanks if it
  // has one.
  std::string listed;
  for (const paths::SerialPort& p : paths::serial_ports()) {
    listed += "\n  " + p.path + (p.by_id.empty() ? "" : "  " + p.by_id);
  }
  EXPECT_EQ(error, "COM3: /nonexistent/ttyX: No such file or directory" +
                       (listed.empty() ? "\nThere is no serial device on this machine."
                                       : "\nSerial devices on this machine:" + listed));

  // /dev/null exists and can be opened, so the refusal has to come from a check of what kind of
  // device it is.
  EXPECT_EQ(open_line(1, {Kind::Device, "/dev/null"}, error), nullptr);
  EXPECT_NE(error.find("COM1: /dev/null: not a serial device"), std::string::npos) << error;

  EXPECT_EQ(open_line(2, {Kind::Pty, "/nonexistent/dir/link"}, error), nullptr);
  EXPECT_EQ(error, "COM2: pty:/nonexistent/dir/link: No such file or directory");
}

TEST(Options, AnOpenedLineKnowsItsPort) {
  fdtest::TempDir dir;
  std::string error;
  // The port number passed here counts from 1, unlike the index into com: COM3 is 3 here and
  // com[2] there.
  auto line = open_line(3, {Kind::Pty, dir / "com3"}, error);
  ASSERT_NE(line, nullptr) << error;
  EXPECT_EQ(line->port(), 3);  // named in what it reports
}

}  // namespace
}  // namespace cli
