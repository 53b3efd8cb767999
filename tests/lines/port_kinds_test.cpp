/*
 * Checks the texts that describe a port's wiring: the table of kinds against parser, speller and
 * help, then the splitting of network addresses and of simulator command words.
 */
#include "lines/port_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/net_line.h"
#include "lines/sim_line.h"

namespace lines {
namespace {

// Every kind spells a wiring back to the value it came from; a prefix that
// another one swallows, or a spelling the parser does not know, breaks it.
TEST(PortKinds, EveryKindParsesWhatItSpells) {
  for (const PortKind& k : port_kinds()) {
    // The path holds a colon itself, so a parser that cuts at the wrong one fails the path check
    // below.
    const PortWiring wiring{k.kind, "x:1"};
    PortWiring back;
    ASSERT_TRUE(parse_port(spelled(wiring), back)) << spelled(wiring);
    EXPECT_EQ(back.kind, k.kind) << spelled(wiring);
    EXPECT_EQ(back.path, "x:1") << spelled(wiring);
    // A prefix with nothing behind it must be refused; a kind without a prefix has no such text to
    // try.
    if (!k.prefix.empty()) {
      EXPECT_FALSE(parse_port(k.prefix, back)) << k.prefix;
    }
    EXPECT_NE(port_help().find("  " + std::string(k.prefix) + std::string(k.placeholder)),
              std::string::npos)
        << k.prefix;
  }
  // Starts as another kind, so None can only come from parse_port.
  PortWiring none{PortWiring::Kind::Pty, "a"};
  ASSERT_TRUE(parse_port("none", none));
  EXPECT_EQ(none.kind, PortWiring::Kind::None);
  EXPECT_EQ(spelled(none), "none");
}

TEST(PortKinds, NetworkAddress) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    const char* port;
  };
  // Ports run from 1 to 65535, digits only, and brackets are taken off the host: "[::1]:65535"
  // gives "::1".
  const Case cases[] = {
      {"server.example:7000", true, "server.example", "7000"},
      {"[::1]:65535", true, "::1", "65535"},
      {"fe80::1:1", true, "fe80::1", "1"},  // the last colon ends the host
      {"host:0", false, "", ""},
      {"host:65536", false, "", ""},
      {"host:", false, "", ""},
      {":80", false, "", ""},
      {"[]:80", false, "", ""},
      {"host:8o", false, "", ""},
      {"host", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string host, port;
    EXPECT_EQ(NetLine::split_address(c.text, host, port), c.ok) << c.text;
    // After a refusal host and port are not looked at.
    if (!c.ok) continue;
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

TEST(PortKinds, SimulatorWords) {
  // Runs of blanks, also at the ends, yield no empty words.
  EXPECT_EQ(SimLine::words_of("  garno  --terminal 5 "),
            (std::vector<std::string>{"garno", "--terminal", "5"}));
  // Options after the family name do not matter.
  EXPECT_TRUE(SimLine::names_family("kav --bad-check 3"));
  EXPECT_FALSE(SimLine::names_family("garno4"));
  EXPECT_FALSE(SimLine::names_family(" "));
}

}  // namespace
}  // namespace lines
