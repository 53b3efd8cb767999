#include "lines/net_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/events.h"
#include "platform/steady/steady.h"

namespace lines {
namespace {

using namespace std::chrono_literals;

constexpr auto kRetryInterval = 1000ms;
// An address that does not answer is given up after a while; at the start
// all of them together may take a little longer, then the program stops.
constexpr auto kOpenTimeout = 5000ms;
constexpr auto kConnectTimeout = 3000ms;
// How long the first connection waits for the server to answer the
// COM-PORT-CONTROL offer; without an answer it goes on without settings.
constexpr auto kNegotiationWait = 500ms;
// A connect under way is looked at after 10 ms, then less and less often: a
// failure wakes the wait by itself, only success must be asked for.
constexpr int kConnectPollMs = 10;
constexpr int kMaxConnectPollMs = 250;
constexpr int kSendRetryMs = 10;
constexpr std::size_t kMaxOut = 8192;
// What the protocol itself sends (answers, settings) may go beyond the data's
// limit by this much; a server that lets more wait is not reading at all.
constexpr std::size_t kMaxOutProtocol = kMaxOut + 4096;
// Far more than any negotiation or notice takes: a server that sends more
// bytes without data than this per window is read at that pace, as data is
// read at the line's.
constexpr auto kCommandWindow = 250ms;
constexpr std::size_t kCommandBudget = 4096;

std::string lower_first(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

int ms_until(std::chrono::steady_clock::time_point t) {
  return static_cast<int>(steady::ms_until(t));
}

}  // namespace

bool NetLine::split_address(std::string_view text, std::string& host, std::string& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view h = text.substr(0, colon);
  const std::string_view p = text.substr(colon + 1);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty() || p.empty() || p.size() > 5) return false;
  if (!std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const long number = std::stol(std::string(p));
  if (number < 1 || number > 65535) return false;
  host = h;
  port = p;
  return true;
}

std::unique_ptr<NetLine> NetLine::open(Protocol protocol, std::string_view address,
                                       std::string& error) {
  std::string host, port;
  if (!split_address(address, host, port)) {
    error = "needs HOST:PORT";
    return nullptr;
  }
  return open(protocol, host, port, error);
}

std::unique_ptr<NetLine> NetLine::open(Protocol protocol, const std::string& host,
                                       const std::string& port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int gai = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (gai != 0) {
    error = "cannot resolve the host: " +
            lower_first(gai == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(gai));
    return nullptr;
  }
  auto line = std::make_unique<NetLine>(Key{}, protocol);
  const bool v6 = host.find(':') != std::string::npos;
  line->name_ = (protocol == Protocol::ComPort ? "rfc2217:" : "tcp:") +
                (v6 ? "[" + host + "]" : host) + ":" + port;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Address address;
    std::memcpy(&address.addr, a->ai_addr, a->ai_addrlen);
    address.len = a->ai_addrlen;
    line->addresses_.push_back(address);
  }
  ::freeaddrinfo(found);

  const auto deadline = Clock::now() + kOpenTimeout;
  int reason = ETIMEDOUT;
  for (std::size_t i = 0; i < line->addresses_.size() && line->state_ != State::Up; ++i) {
    line->next_address_ = i;
    if (!line->start_connect()) {
      reason = errno;
      continue;
    }
    while (line->state_ == State::Connecting) {
      if (Clock::now() >= deadline) {
        line->lost();
        errno = ETIMEDOUT;
        break;
      }
      pollfd p{line->fd_, POLLOUT, 0};
      if (::poll(&p, 1, std::max(ms_until(deadline), 1)) < 0 && errno != EINTR) {
        const int err = errno;
        line->lost();
        errno = err;
        break;
      }
      errno = 0;
      line->check_connect();
    }
    if (line->state_ == State::Down) reason = errno ? errno : ETIMEDOUT;
  }
  if (line->state_ != State::Up) {
    error = lower_first(std::strerror(reason));
    return nullptr;
  }
  if (protocol == Protocol::ComPort) {
    const auto until = Clock::now() + kNegotiationWait;
    while (line->state_ == State::Up && !line->telnet_.settled() && !line->resting_ &&
           line->queued() < line->in_.size() && Clock::now() < until) {
      pollfd p{line->fd_, POLLIN, 0};
      if (::poll(&p, 1, std::max(ms_until(until), 1)) > 0) line->read_more();
    }
    if (line->state_ != State::Up) {
      error =
          line->why_ == std::string_view("lost") ? "the server closed the connection" : line->why_;
      return nullptr;
    }
  }
  return line;
}

NetLine::~NetLine() {
  if (state_ == State::Up) send_out();
  if (fd_ >= 0) ::close(fd_);
}

bool NetLine::start_connect() {
  if (addresses_.empty()) {
    errno = EDESTADDRREQ;
    return false;
  }
  const Address& a = addresses_[next_address_ % addresses_.size()];
  const int fd = ::socket(a.addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Small writes go out at once: a block protocol waits for each answer.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fd_ = fd;
  give_up_ = Clock::now() + kConnectTimeout;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.len) == 0) {
    up();
    return true;
  }
  if (errno == EINPROGRESS || errno == EINTR) {
    state_ = State::Connecting;
    return true;
  }
  const int err = errno;
  ::close(fd_);
  fd_ = -1;
  errno = err;
  return false;
}

void NetLine::check_connect() {
  pollfd p{fd_, POLLOUT, 0};
  if (::poll(&p, 1, 0) <= 0) {
    if (Clock::now() >= give_up_) {
      lost();
      errno = ETIMEDOUT;
    }
    return;
  }
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  if (err == 0) {
    up();
    return;
  }
  lost();
  errno = err;
}

void NetLine::up() {
  if (ever_up_) platform::events::report_line(port(), name_, platform::events::LineState::kBack);
  ever_up_ = true;
  state_ = State::Up;
  out_.clear();
  out_sent_ = 0;
  resting_ = false;
  commands_in_window_ = 0;
  if (protocol_ == Protocol::ComPort) {
    telnet_.start(out_);
    // Kept until the server agrees, then sent.
    telnet_.set_format(format_, out_);
    telnet_.set_modem(dtr_, rts_, out_);
  }
  send_out();
}

void NetLine::lost(const char* why) {
  if (state_ == State::Up) {
    why_ = why;
    const bool dropped = why != std::string_view("lost");
    platform::events::report_line(
        port(), name_,
        dropped ? platform::events::LineState::kDropped : platform::events::LineState::kLost,
        dropped ? why : std::string_view());
  } else {
    ++next_address_;  // connecting failed: the next address next time
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::Down;
  out_.clear();
  out_sent_ = 0;
  next_try_ = Clock::now() + kRetryInterval;
}

void NetLine::fill() {
  // A connect that failed shows as readable.
  if (state_ == State::Connecting) check_connect();
  if (state_ != State::Up || pos_ != len_) return;
  read_more();
}

void NetLine::top_up() {
  if (state_ != State::Up || resting_ || queued() >= in_.size() / 2) return;
  read_more();
}

void NetLine::read_more() {
  // The bytes still queued move to the front; data never takes more room
  // than the bytes it came in.
  std::memmove(in_.data(), in_.data() + pos_, queued());
  len_ = queued();
  pos_ = 0;
  if (len_ == in_.size()) return;
  ssize_t n;
  do {
    n = ::recv(fd_, in_.data() + len_, in_.size() - len_, 0);
  } while (n < 0 && errno == EINTR);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
    lost();
    return;
  }
  if (n < 0) return;
  const auto got = static_cast<std::size_t>(n);
  if (protocol_ == Protocol::Raw) {
    len_ += got;
    return;
  }
  std::uint8_t* at = in_.data() + len_;
  const std::size_t data = telnet_.receive(at, got, at, out_);
  len_ += data;
  note_commands(got - data);
  if (telnet_.broken()) {
    lost("dropped: a subnegotiation without end");
    return;
  }
  check_out();
}

void NetLine::note_commands(std::size_t bytes) {
  const auto now = Clock::now();
  if (now >= window_end_) {
    window_end_ = now + kCommandWindow;
    commands_in_window_ = 0;
  }
  commands_in_window_ += bytes;
  if (commands_in_window_ > kCommandBudget) resting_ = true;
}

void NetLine::check_out() {
  if (state_ != State::Up || waiting_out() == 0) return;
  send_out();
  if (state_ == State::Up && waiting_out() > kMaxOutProtocol)
    lost("dropped: the server reads no answers");
}

void NetLine::transmit(std::uint8_t byte) {
  if (state_ != State::Up || waiting_out() + 2 > kMaxOut) {
    ++dropped_;
    return;
  }
  if (protocol_ == Protocol::ComPort) {
    telnet::put_data(byte, out_);
  } else {
    out_.push_back(byte);
  }
}

void NetLine::flush() {
  if (state_ == State::Up && waiting_out() != 0) send_out();
}

void NetLine::send_out() {
  while (out_sent_ < out_.size()) {
    const ssize_t n = ::send(fd_, out_.data() + out_sent_, out_.size() - out_sent_, MSG_NOSIGNAL);
    if (n > 0) {
      out_sent_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    lost();
    return;
  }
  // What was sent leaves the front only now and then, so that a slow server
  // does not cost a move of everything behind it per write.
  if (out_sent_ == out_.size()) {
    out_.clear();
    out_sent_ = 0;
  } else if (out_sent_ >= kMaxOut) {
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(out_sent_));
    out_sent_ = 0;
  }
}

void NetLine::configure(const platform::LineFormat& format) {
  format_ = format;
  if (protocol_ != Protocol::ComPort || state_ != State::Up) return;
  telnet_.set_format(format_, out_);
  check_out();
}

void NetLine::modem(bool dtr, bool rts) {
  dtr_ = dtr;
  rts_ = rts;
  if (protocol_ != Protocol::ComPort || state_ != State::Up) return;
  telnet_.set_modem(dtr_, rts_, out_);
  check_out();
}

int NetLine::service() {
  if (state_ == State::Up) {
    int rest = -1;
    if (resting_ && Clock::now() >= window_end_) resting_ = false;
    if (resting_) rest = std::max(ms_until(window_end_), 1);
    if (waiting_out() == 0) return rest;
    send_out();
    if (state_ != State::Up || waiting_out() == 0) return service();
    return rest < 0 ? kSendRetryMs : std::min(rest, kSendRetryMs);
  }
  if (state_ == State::Connecting) {
    check_connect();
    if (state_ == State::Connecting) {
      connect_poll_ms_ = std::min(2 * connect_poll_ms_, kMaxConnectPollMs);
      return connect_poll_ms_;
    }
    if (state_ == State::Up) return service();
  }
  if (Clock::now() >= next_try_) {
    next_try_ = Clock::now() + kRetryInterval;
    if (start_connect()) {
      if (state_ == State::Connecting) return connect_poll_ms_ = kConnectPollMs;
      return service();
    }
    ++next_address_;
  }
  return std::max(ms_until(next_try_), 1);
}

}  // namespace lines
