#include "lines/telnet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace lines::telnet {
namespace {

constexpr std::uint8_t IAC = kIac, SB = kSb, SE = kSe, WILL = kWill, WONT = kWont, DO = kDo,
                       DONT = kDont, BIN = kBinary, SGA = kSuppressGoAhead, CPC = kComPort;
constexpr std::uint8_t ECHO = 1, TTYPE = 24, NOP = 241;

std::string hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (std::uint8_t x : b) {
    std::snprintf(buf, sizeof buf, "%02X ", x);
    s += buf;
  }
  return s;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// What the server is told about a format, in the order it goes out.
Bytes format_bytes(std::uint32_t rate, std::uint8_t bits, std::uint8_t parity, std::uint8_t stop) {
  Bytes r = {IAC, SB, CPC, kSetBaudRate};
  for (int shift = 24; shift >= 0; shift -= 8)
    put_data(static_cast<std::uint8_t>(rate >> shift), r);
  r.insert(r.end(), {IAC, SE});
  return cat({r,
              {IAC, SB, CPC, kSetDataSize, bits, IAC, SE},
              {IAC, SB, CPC, kSetParity, parity, IAC, SE},
              {IAC, SB, CPC, kSetStopSize, stop, IAC, SE}});
}

Bytes control(std::uint8_t value) { return {IAC, SB, CPC, kSetControl, value, IAC, SE}; }

// Every modem line and every delta asked for, IAC doubled.
const Bytes kModemMask = {IAC, SB, CPC, kSetModemStateMask, IAC, IAC, IAC, SE};

// All the settings of a new connection: 9600 8N1 (the default format),
// no flow control, DTR and RTS off, the modem state asked for.
const Bytes kDefaultSettings = cat({format_bytes(9600, 8, 1, 1), control(kNoFlowControl),
                                    control(kDtrOff), control(kRtsOff), kModemMask});

const Bytes kOffers = {IAC, WILL, CPC, IAC, WILL, BIN, IAC, DO, BIN, IAC, WILL, SGA, IAC, DO, SGA};

struct Fixture {
  ComPortClient client;
  Bytes out;
  Fixture() { client.start(out); }
  // Server bytes in; returns the data, leaves the answers in `out`.
  Bytes feed(const Bytes& in) {
    out.clear();
    Bytes data(in.size() + 1);
    data.resize(client.receive(in.data(), in.size(), data.data(), out));
    return data;
  }
};

TEST(Telnet, StartOffersComPortAndBinary) {
  Fixture f;
  EXPECT_EQ(hex(f.out), hex(kOffers));
  EXPECT_FALSE(f.client.settled());
}

// Server negotiation in, the station's answers out. An offer the station
// made is only confirmed, never answered again; what it does not know it
// refuses once; a refusal of an offer is not answered.
TEST(Telnet, NegotiationAnswers) {
  struct Case {
    const char* what;
    Bytes in;
    Bytes out;
    bool agreed, refused;
  };
  const Case cases[] = {
      {"the opening of a ser2net port",
       {IAC,  WILL, SGA, IAC, DO,  SGA,  IAC, WILL, ECHO, IAC, DONT,
        ECHO, IAC,  DO,  BIN, IAC, WILL, BIN, IAC,  DO,   CPC},
       cat({{IAC, DONT, ECHO}, kDefaultSettings}),
       true,
       false},
      {"COM-PORT-CONTROL agreed twice: the settings go once",
       {IAC, DO, CPC, IAC, DO, CPC},
       kDefaultSettings,
       true,
       false},
      {"COM-PORT-CONTROL refused", {IAC, DONT, CPC}, {}, false, true},
      {"refused after it was agreed: confirmed",
       {IAC, DO, CPC, IAC, DONT, CPC},
       cat({kDefaultSettings, {IAC, WONT, CPC}}),
       false,
       true},
      {"binary agreed, then withdrawn by the server",
       {IAC, WILL, BIN, IAC, DO, BIN, IAC, WONT, BIN, IAC, DONT, BIN},
       {IAC, DONT, BIN, IAC, WONT, BIN},
       false,
       false},
      {"binary withdrawn and offered again by the server",
       {IAC, WONT, BIN, IAC, WILL, BIN},
       {IAC, DO, BIN},
       false,
       false},
      {"unknown options refused once each",
       {IAC, DO, TTYPE, IAC, WILL, ECHO, IAC, DONT, TTYPE, IAC, WONT, ECHO},
       {IAC, WONT, TTYPE, IAC, DONT, ECHO},
       false,
       false},
      {"a server that would be the client", {IAC, WILL, CPC}, {IAC, DONT, CPC}, false, false},
      {"commands without an option", {IAC, NOP, IAC, 249, IAC, 242}, {}, false, false},
      {"a server that never answers", {'a', 'b'}, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.feed(c.in);
    EXPECT_EQ(hex(f.out), hex(c.out));
    EXPECT_EQ(f.client.agreed(), c.agreed);
    EXPECT_EQ(f.client.refused(), c.refused);
  }
}

TEST(Telnet, FormatEncodings) {
  struct Case {
    platform::LineFormat format;
    std::uint32_t rate;
    std::uint8_t bits, parity, stop;
  };
  const Case cases[] = {
      {{12, 8, 'N', 2}, 9600, 8, 1, 2},    // the station's own start
      {{1, 7, 'E', 1}, 115200, 7, 3, 1},   //
      {{7, 8, 'O', 1}, 16457, 8, 2, 1},    // a divisor between the standard rates
      {{451, 6, 'M', 1}, 255, 6, 4, 1},    // a rate byte of 255, doubled
      {{0, 5, 'S', 2}, 1, 5, 5, 2},        // divisor 0 is 65536
      {{0xFFFF, 8, 'N', 1}, 1, 8, 1, 1},   //
      {{3, 8, 'E', 2}, 38400, 8, 3, 2},    //
      {{0x1AB, 8, 'N', 1}, 269, 8, 1, 1},  // 0x010D
      {{115, 8, 'N', 1}, 1001, 8, 1, 1},   // 0x03E9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Fixture f;
    f.feed({IAC, DO, CPC});
    f.out.clear();
    f.client.set_format(c.format, f.out);
    EXPECT_EQ(hex(f.out), hex(format_bytes(c.rate, c.bits, c.parity, c.stop)));
    // The same format again: nothing more to tell.
    f.out.clear();
    f.client.set_format(c.format, f.out);
    EXPECT_TRUE(f.out.empty()) << hex(f.out);
  }
  // 255 baud doubles its IAC on the wire.
  Fixture f;
  f.feed({IAC, DO, CPC});
  f.out.clear();
  f.client.set_format({451, 8, 'N', 1}, f.out);
  const Bytes rate255 = {IAC, SB, CPC, kSetBaudRate, 0, 0, 0, IAC, IAC, IAC, SE};
  ASSERT_GE(f.out.size(), rate255.size());
  EXPECT_EQ(hex(Bytes(f.out.begin(), f.out.begin() + static_cast<long>(rate255.size()))),
            hex(rate255));
}

TEST(Telnet, SettingsWaitForAgreementAndAreSentAgainOnEveryConnection) {
  Fixture f;
  f.out.clear();
  const platform::LineFormat format{48, 7, 'E', 2};
  f.client.set_format(format, f.out);
  f.client.set_modem(true, false, f.out);
  EXPECT_TRUE(f.out.empty()) << "nothing before the server agrees: " << hex(f.out);

  const Bytes all = cat({format_bytes(2400, 7, 3, 2), control(kNoFlowControl), control(kDtrOn),
                         control(kRtsOff), kModemMask});
  f.feed({IAC, DO, CPC});
  EXPECT_EQ(hex(f.out), hex(all));

  // Modem lines: only the one that changed.
  f.out.clear();
  f.client.set_modem(true, true, f.out);
  EXPECT_EQ(hex(f.out), hex(control(kRtsOn)));
  f.out.clear();
  f.client.set_modem(false, false, f.out);
  EXPECT_EQ(hex(f.out), hex(cat({control(kDtrOff), control(kRtsOff)})));
  f.out.clear();
  f.client.set_modem(false, false, f.out);
  EXPECT_TRUE(f.out.empty());

  // A new connection: offers again, and everything once the server agrees.
  f.out.clear();
  f.client.start(f.out);
  EXPECT_EQ(hex(f.out), hex(kOffers));
  f.feed({IAC, DO, CPC});
  EXPECT_EQ(hex(f.out), hex(cat({format_bytes(2400, 7, 3, 2), control(kNoFlowControl),
                                 control(kDtrOff), control(kRtsOff), kModemMask})));

  // Refused: the format is kept, nothing is sent.
  f.out.clear();
  f.client.start(f.out);
  f.feed({IAC, DONT, CPC});
  f.out.clear();
  f.client.set_format({12, 8, 'N', 1}, f.out);
  f.client.set_modem(true, true, f.out);
  EXPECT_TRUE(f.out.empty()) << hex(f.out);
}

// Server bytes, possibly in several reads, to the data the device sent.
TEST(Telnet, DataFromTheServer) {
  struct Case {
    const char* what;
    std::vector<Bytes> reads;
    Bytes data;
  };
  const Case cases[] = {
      {"every byte value but IAC as it is",
       {{0, 1, 0x0D, 0x0A, 0x0D, 0, 0xFE, 0xF0, 0xFA}},
       {0, 1, 0x0D, 0x0A, 0x0D, 0, 0xFE, 0xF0, 0xFA}},
      {"IAC IAC is one 255",
       {{'a', IAC, IAC, 'b', IAC, IAC, IAC, IAC}},
       {'a', 0xFF, 'b', 0xFF, 0xFF}},
      {"IAC IAC split over two reads", {{'a', IAC}, {IAC, 'b'}}, {'a', 0xFF, 'b'}},
      {"a verb split after IAC and after the verb", {{'a', IAC}, {DO}, {TTYPE, 'b'}}, {'a', 'b'}},
      {"a modem state notice between data",
       {{'a', IAC, SB, CPC, 107, 0x30, IAC, SE, 'b'}},
       {'a', 'b'}},
      {"a notice holding 255 and SE as values",
       {{IAC, SB, CPC, 107, IAC, IAC, SE, IAC}, {SE, 'x'}},
       {'x'}},
      {"a long signature is cut, its text is no data",
       {{IAC, SB,  CPC, 100 + 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j',
         'k', 'l', 'm', 'n',     'o', 'p', 'q', 'r', 's', 't', IAC, SE,  'z'}},
       {'z'}},
      {"SE outside a subnegotiation is nothing", {{'a', IAC, SE, 'b'}}, {'a', 'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    Bytes data;
    for (const Bytes& r : c.reads) {
      const Bytes d = f.feed(r);
      data.insert(data.end(), d.begin(), d.end());
    }
    EXPECT_EQ(hex(data), hex(c.data));
  }
}

// A subnegotiation is followed to its end only as far as any server's
// could go; past that the stream is given up, and nothing after it (IAC SE
// included) is taken for data.
TEST(Telnet, ASubnegotiationWithoutEndBreaksTheStream) {
  const auto sub = [](std::size_t n, const Bytes& after) {
    Bytes b = {IAC, SB, CPC, 100};
    b.resize(b.size() + n - 2, 'x');
    return cat({b, after});
  };
  struct Case {
    const char* what;
    Bytes in;
    bool broken;
    Bytes data;
  };
  const Case cases[] = {
      {"a signature as long as any", sub(kMaxSubnegotiation, {IAC, SE, 'a'}), false, {'a'}},
      {"one byte longer", sub(kMaxSubnegotiation + 1, {IAC, SE, 'a'}), true, {}},
      {"IAC IAC inside counts once",
       sub(kMaxSubnegotiation - 1, {IAC, IAC, IAC, SE, 'a'}),
       false,
       {'a'}},
      {"data before it is kept",
       cat({{'a', 'b'}, sub(4 * kMaxSubnegotiation, {})}),
       true,
       {'a', 'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    EXPECT_EQ(hex(f.feed(c.in)), hex(c.data));
    EXPECT_EQ(f.client.broken(), c.broken);
    EXPECT_EQ(f.feed({'z', IAC, DO, CPC}).empty(), c.broken) << "nothing more is decoded";
    f.client.start(f.out);
    EXPECT_FALSE(f.client.broken()) << "a new connection starts afresh";
  }
}

TEST(Telnet, DataInPlaceAndAcknowledgedValues) {
  Fixture f;
  f.feed({IAC, DO, CPC});
  // Decoding into the input's own buffer, as the line does.
  Bytes buf = {'a', IAC, IAC, IAC, SB,  CPC, 101, 0,   0,   0,   IAC, IAC, IAC, SE, 'b',
               IAC, SB,  CPC, 102, 7,   IAC, SE,  IAC, SB,  CPC, 103, 3,   IAC, SE, IAC,
               SB,  CPC, 104, 2,   IAC, SE,  IAC, SB,  CPC, 105, 11,  IAC, SE,  'c'};
  Bytes ignored;
  const std::size_t n = f.client.receive(buf.data(), buf.size(), buf.data(), ignored);
  buf.resize(n);
  EXPECT_EQ(hex(buf), hex({'a', 0xFF, 'b', 'c'}));
  const auto& a = f.client.acks();
  EXPECT_TRUE(a.rate_set && a.data_bits_set && a.parity_set && a.stop_set);
  EXPECT_EQ(a.rate, 255u);
  EXPECT_EQ(a.data_bits, 7);
  EXPECT_EQ(a.parity, 3);
  EXPECT_EQ(a.stop, 2);
  EXPECT_EQ(a.control, kRtsOn);
  // A new connection forgets them.
  f.client.start(ignored);
  EXPECT_FALSE(f.client.acks().rate_set);
}

// The server's modem state notices, in any split, between data: the last
// one whole counts; a new connection has none until the server tells it.
TEST(Telnet, ModemStateFromTheServer) {
  constexpr std::uint8_t NOTIFY = kServerOffset + kNotifyModemState;
  struct Case {
    const char* what;
    std::vector<Bytes> reads;
    int state;
    Bytes data;
  };
  const Case cases[] = {
      {"none told", {{'a'}}, -1, {'a'}},
      {"DSR, CTS and DCD on", {{IAC, SB, CPC, NOTIFY, 0xB0, IAC, SE}}, 0xB0, {}},
      {"with delta bits, between data",
       {{'x', IAC, SB, CPC, NOTIFY, 0x23, IAC, SE, 'y'}},
       0x23,
       {'x', 'y'}},
      {"the last of two counts",
       {{IAC, SB, CPC, NOTIFY, 0xB0, IAC, SE, IAC, SB, CPC, NOTIFY, 0x90, IAC, SE}},
       0x90,
       {}},
      {"split inside the notice", {{IAC, SB, CPC}, {NOTIFY, 0x30}, {IAC}, {SE}}, 0x30, {}},
      {"every line on: 255 doubled", {{IAC, SB, CPC, NOTIFY, IAC, IAC, IAC, SE}}, 0xFF, {}},
      {"a notice without its value", {{IAC, SB, CPC, NOTIFY, IAC, SE}}, -1, {}},
      {"the answer to the mask is no state",
       {{IAC, SB, CPC, kServerOffset + kSetModemStateMask, 0xFF - 1, IAC, SE}},
       -1,
       {}},
      {"a line state notice is no modem state",
       {{IAC, SB, CPC, kServerOffset + 6, 0x60, IAC, SE}},
       -1,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.feed({IAC, DO, CPC});
    Bytes data;
    for (const Bytes& r : c.reads) {
      const Bytes d = f.feed(r);
      data.insert(data.end(), d.begin(), d.end());
    }
    EXPECT_EQ(f.client.modem_state(), c.state);
    EXPECT_EQ(hex(data), hex(c.data));
    f.client.start(f.out);
    EXPECT_EQ(f.client.modem_state(), -1) << "a new connection forgets it";
  }
}

TEST(Telnet, DataToTheServerDoublesOnlyIac) {
  Bytes out;
  for (int b = 0; b < 256; ++b) put_data(static_cast<std::uint8_t>(b), out);
  ASSERT_EQ(out.size(), 257u);
  EXPECT_EQ(out[254], 0xFE);
  EXPECT_EQ(out[255], 0xFF);
  EXPECT_EQ(out[256], 0xFF);
}

}  // namespace
}  // namespace lines::telnet
