#include "lines/net_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/heard.h"
#include "tests/support/host_line.h"

namespace lines {
namespace {

using fdtest::read_fd;
using fdtest::receive_from;
namespace t = telnet;

std::string str(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string all_values() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

// A server on 127.0.0.1 that takes one connection at a time.
class Server {
 public:
  Server() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = std::to_string(ntohs(a.sin_port));
  }
  ~Server() {
    drop();
    if (listener_ >= 0) ::close(listener_);
  }
  const std::string& port() const { return port_; }
  // The next connection, waited for at most `ms` (the line is serviced
  // meanwhile, as the machine does, so that it can connect again).
  bool accept(NetLine* line = nullptr, int ms = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (line) line->service();
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        conn_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        return conn_ >= 0;
      }
    }
    return false;
  }
  void write(const std::string& bytes) {
    ASSERT_EQ(::write(conn_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void set_receive_buffer(int bytes) {
    ::setsockopt(conn_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  // As much of `bytes` as the connection takes now.
  std::size_t write_some(const std::string& bytes) {
    const ssize_t n = ::send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  std::string read(std::size_t count, int ms = 2000) { return read_fd(conn_, count, ms); }
  void drop() {
    if (conn_ >= 0) ::close(conn_);
    conn_ = -1;
  }

 private:
  int listener_ = -1;
  int conn_ = -1;
  std::string port_;
};

std::string offers() {
  t::Bytes b;
  t::ComPortClient().start(b);
  return {b.begin(), b.end()};
}

TEST(NetLine, RawStreamCarriesEveryByteAndSetsNothing) {
  Server server;
  ASSERT_FALSE(server.port().empty());
  std::string error;
  auto line = NetLine::open(NetLine::Protocol::Raw, "127.0.0.1", server.port(), error);
  ASSERT_TRUE(line) << error;
  ASSERT_TRUE(server.accept());
  line->configure({48, 7, 'E', 2});
  line->modem(true, true);
  for (char c : all_values()) line->transmit(static_cast<std::uint8_t>(c));
  line->flush();
  EXPECT_EQ(server.read(300, 500), all_values());
  server.write(all_values());
  EXPECT_EQ(receive_from(*line, 256), all_values());
}

TEST(NetLine, ComPortWithAServerThatAnswersLate) {
  Server server;
  std::string error;
  // Nobody answers the offers: open() gives up waiting and the line works.
  auto line = NetLine::open(NetLine::Protocol::ComPort, "127.0.0.1", server.port(), error);
  ASSERT_TRUE(line) << error;
  ASSERT_TRUE(server.accept());
  EXPECT_EQ(server.read(offers().size()), offers());
  line->configure({96, 8, 'N', 2});
  line->transmit(0x41);
  line->transmit(0xFF);
  line->flush();
  EXPECT_EQ(server.read(3, 300), str({0x41, 0xFF, 0xFF})) << "data only, IAC doubled";

  // The agreement comes with data around it; the settings follow at once.
  server.write(str({'x', t::kIac, t::kDo, t::kComPort, t::kIac, t::kIac, 'y'}));
  EXPECT_EQ(receive_from(*line, 3), str({'x', 0xFF, 'y'}));
  const std::string rate =
      str({t::kIac, t::kSb, t::kComPort, t::kSetBaudRate, 0, 0, 4, 0xB0, t::kIac, t::kSe});  // 1200
  const std::string settings = server.read(200, 300);
  EXPECT_EQ(settings.substr(0, rate.size()), rate);
  EXPECT_NE(settings.find(str({t::kIac, t::kSb, t::kComPort, t::kSetStopSize, 2})),
            std::string::npos);
}

TEST(NetLine, LostConnectionIsSilentAndMadeAgainWithTheSettings) {
  eventtest::Recorder heard;
  Server server;
  std::string error;
  auto line = NetLine::open(NetLine::Protocol::ComPort, "127.0.0.1", server.port(), error);
  ASSERT_TRUE(line) << error;
  line->set_port(3);
  ASSERT_TRUE(server.accept());
  server.read(offers().size());
  server.write(str({t::kIac, t::kDo, t::kComPort}));
  receive_from(*line, 1, 200);
  ASSERT_TRUE(line->telnet().agreed());

  server.drop();
  receive_from(*line, 1, 500);  // reads the end of the stream
  EXPECT_FALSE(line->connected());
  EXPECT_EQ(line->wait_fd(), -1);
  const auto dropped = line->dropped();
  line->transmit(0x05);
  EXPECT_EQ(line->dropped(), dropped + 1);
  line->configure({24, 8, 'O', 1});  // 4800 while away
  const int wait = line->service();
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 1000);

  ASSERT_TRUE(server.accept(line.get()));
  for (int i = 0; i < 50 && !line->connected(); ++i) {
    ::poll(nullptr, 0, 20);
    line->service();
  }
  ASSERT_TRUE(line->connected());
  EXPECT_EQ(server.read(offers().size()), offers());
  server.write(str({t::kIac, t::kDo, t::kComPort}));
  receive_from(*line, 1, 200);
  const std::string rate = str(
      {t::kIac, t::kSb, t::kComPort, t::kSetBaudRate, 0, 0, 0x12, 0xC0, t::kIac, t::kSe});  // 4800
  EXPECT_EQ(server.read(200, 300).substr(0, rate.size()), rate);

  // Lost and back, once each, naming the port.
  const std::string name = "rfc2217:127.0.0.1:" + server.port();
  ASSERT_EQ(heard.events.size(), 2u);
  EXPECT_EQ(heard.events[0].text, name);
  EXPECT_EQ(heard.events[0].meaning, "lost");
  EXPECT_EQ(heard.events[0].line, platform::events::LineState::kLost);
  EXPECT_EQ(heard.events[1].text, name);
  EXPECT_EQ(heard.events[1].meaning, "back");
  EXPECT_EQ(heard.events[1].line, platform::events::LineState::kBack);
  for (const auto& e : heard.events) EXPECT_EQ(e.port, 3);
}

// A server that reads nothing: the kernel's buffers fill, then the line
// keeps a few KB and loses the rest, and never waits for the server.
TEST(NetLine, AStalledServerCostsBytesNotTime) {
  Server server;
  std::string error;
  auto line = NetLine::open(NetLine::Protocol::Raw, "127.0.0.1", server.port(), error);
  ASSERT_TRUE(line) << error;
  ASSERT_TRUE(server.accept());
  constexpr int kBytes = 64 << 20;
  for (int i = 0; i < kBytes && line->dropped() == 0; ++i) {
    line->transmit(0x55);
    if (i % 4096 == 0) line->flush();
  }
  EXPECT_GT(line->dropped(), 0u);
  EXPECT_TRUE(line->connected());
  const int again = line->service();
  EXPECT_GT(again, 0) << "what waits is tried again soon";
  EXPECT_LT(again, 100);
}

// A server that keeps sending what the protocol answers (or cannot end)
// and reads nothing: the line does not keep what waits without limit, it
// drops the server, says why, and connects again later.
TEST(NetLine, AServerThatBreaksTheProtocolIsDropped) {
  std::string every_option;
  for (int verb : {t::kDo, t::kWill, t::kDont, t::kWont}) {
    for (int option = 0; option < 256; ++option) every_option += str({t::kIac, verb, option});
  }
  struct Case {
    const char* what;
    std::string again;  // sent over and over
    const char* meaning;
  };
  const Case cases[] = {
      {"every option offered and withdrawn, over and over", every_option,
       "dropped: the server reads no answers"},
      {"COM-PORT-CONTROL agreed and refused, over and over",
       str({t::kIac, t::kDo, t::kComPort, t::kIac, t::kDont, t::kComPort}),
       "dropped: the server reads no answers"},
      {"a modem state notice that never ends", str({t::kIac, t::kSb, t::kComPort, 107}) + "x",
       "dropped: a subnegotiation without end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eventtest::Recorder heard;
    Server server;
    std::string error;
    auto line = NetLine::open(NetLine::Protocol::ComPort, "127.0.0.1", server.port(), error);
    ASSERT_TRUE(line) << error;
    ASSERT_TRUE(server.accept());
    // Small buffers in the kernel, so that they fill soon with what the
    // line reads at its pace.
    const int small = 4096;
    ::setsockopt(line->wait_fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    server.set_receive_buffer(small);
    std::string block;
    while (block.size() < 64 * 1024) block += c.again;
    std::size_t at = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line->connected() && std::chrono::steady_clock::now() < until) {
      at = (at + server.write_some(block.substr(at))) % c.again.size();
      pollfd p{line->wait_fd(), POLLIN, 0};
      if (::poll(&p, 1, 1) > 0) line->fill();
      line->service();
    }
    EXPECT_FALSE(line->connected());
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0].meaning, c.meaning);
    const int again = line->service();
    EXPECT_GT(again, 0);
    EXPECT_LE(again, 1000);
  }
}

// A server that sends commands without end, none of them needing an
// answer: the line is not read as fast as they come. It rests a while,
// wanting to be served at its end, and then reads again.
TEST(NetLine, AFloodOfCommandsIsReadAtAPace) {
  Server server;
  std::string error;
  auto line = NetLine::open(NetLine::Protocol::ComPort, "127.0.0.1", server.port(), error);
  ASSERT_TRUE(line) << error;
  ASSERT_TRUE(server.accept());
  std::string nops;
  while (nops.size() < 64 * 1024) nops += str({t::kIac, 241});
  const int fd = line->wait_fd();
  for (int i = 0; i < 200 && line->wait_fd() == fd; ++i) {
    server.write_some(nops);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) line->fill();
  }
  ASSERT_EQ(line->wait_fd(), -1) << "read as fast as it came";
  EXPECT_TRUE(line->connected());
  const int rest = line->service();
  EXPECT_GT(rest, 0);
  EXPECT_LE(rest, 250);
  ::poll(nullptr, 0, rest + 5);
  line->service();
  EXPECT_EQ(line->wait_fd(), fd) << "reads again after the rest";
}

TEST(NetLine, ARefusedPortIsAnError) {
  std::string port;
  {
    Server gone;
    port = gone.port();
  }
  std::string error;
  for (auto protocol : {NetLine::Protocol::Raw, NetLine::Protocol::ComPort}) {
    EXPECT_FALSE(NetLine::open(protocol, "127.0.0.1", port, error));
    EXPECT_EQ(error, "connection refused");
  }
}

}  // namespace
}  // namespace lines
