// A COM port's line over the network, to a serial device server: a raw TCP
// byte stream, or Telnet with COM-PORT-CONTROL so that the UART's rate,
// format and modem lines reach the server's port. Never blocks the station
// once it runs: connects, reads and writes do not wait, a lost connection
// leaves the line silent and is made again about once a second.
#pragma once
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lines/telnet.h"
#include "platform/machine.h"

namespace lines {

class NetLine : public platform::LineBackend {
  struct Key {
    explicit Key() = default;
  };

 public:
  enum class Protocol { Raw, ComPort };
  // Resolves `host`, connects and, for ComPort, waits a short time for the
  // server's answer to the option, so that the settings are in place before
  // the first byte. Null with `error` set (the reason, lower case) if the
  // host does not resolve or no address takes the connection.
  static std::unique_ptr<NetLine> open(Protocol protocol, const std::string& host,
                                       const std::string& port, std::string& error);
  // The same at an address as a port names it: HOST:PORT.
  static std::unique_ptr<NetLine> open(Protocol protocol, std::string_view address,
                                       std::string& error);
  // HOST:PORT, an IPv6 address in brackets; the port a number 1..65535.
  static bool split_address(std::string_view text, std::string& host, std::string& port);
  explicit NetLine(Key, Protocol protocol) : protocol_(protocol) {}  // through open() only
  ~NetLine() override;
  NetLine(const NetLine&) = delete;
  NetLine& operator=(const NetLine&) = delete;

  // None for a while once a server has sent far more commands than data.
  int wait_fd() const override { return resting_ ? -1 : fd_; }
  void fill() override;
  void top_up() override;
  std::size_t queued() const override { return len_ - pos_; }
  bool receive(std::uint8_t& byte) override {
    if (pos_ == len_) return false;
    byte = in_[pos_++];
    return true;
  }
  bool peek(std::uint8_t& byte) const override {
    if (pos_ == len_) return false;
    byte = in_[pos_];
    return true;
  }
  platform::QueueView queue_view() override { return {in_.data(), &pos_, &len_}; }
  // Collected until flush(); what the server cannot take yet waits, up to a
  // few KB, and is sent when it can. Lost while there is no connection. A
  // server that leaves the answers to its own negotiation unread, or sends
  // a subnegotiation without end, is dropped (a line event says so) and
  // connected again later.
  void transmit(std::uint8_t byte) override;
  void flush() override;
  void configure(const platform::LineFormat& format) override;
  void modem(bool dtr, bool rts) override;
  // As the server last told them; none on a raw line or while the
  // connection is down.
  int modem_status() const override {
    const int s = state_ == State::Up ? telnet_.modem_state() : -1;
    return s < 0 ? -1 : s & platform::kStatusLines;
  }
  // Makes the connection again while it is lost, and sends what waits.
  int service() override;

  bool connected() const { return state_ == State::Up; }
  std::uint64_t dropped() const { return dropped_; }
  const telnet::ComPortClient& telnet() const { return telnet_; }

 private:
  enum class State { Down, Connecting, Up };
  struct Address {
    sockaddr_storage addr{};
    socklen_t len = 0;
  };
  using Clock = std::chrono::steady_clock;

  // Starts a non-blocking connect to the next address; false (with errno)
  // if it failed at once.
  bool start_connect();
  // A connect under way: finished, failed, or still going.
  void check_connect();
  void up();
  // The connection ends; `why` is the line event's meaning if it was up.
  void lost(const char* why = "lost");
  void read_more();
  // Bytes of the stream that carried no data: past a budget the line reads
  // nothing more until the window ends.
  void note_commands(std::size_t bytes);
  void send_out();
  std::size_t waiting_out() const { return out_.size() - out_sent_; }
  // After the protocol added to what waits: a server that does not read
  // is dropped rather than kept for without end.
  void check_out();

  Protocol protocol_;
  std::string name_;  // as on the command line, for the events
  bool ever_up_ = false;
  std::vector<Address> addresses_;
  std::size_t next_address_ = 0;
  int fd_ = -1;
  State state_ = State::Down;
  Clock::time_point next_try_{};
  Clock::time_point give_up_{};
  int connect_poll_ms_ = 0;
  telnet::ComPortClient telnet_;
  platform::LineFormat format_{};
  bool dtr_ = false, rts_ = false;
  std::array<std::uint8_t, 4096> in_{};
  std::size_t pos_ = 0, len_ = 0;
  telnet::Bytes out_;
  std::size_t out_sent_ = 0;  // the front of out_ already sent
  Clock::time_point window_end_{};
  std::size_t commands_in_window_ = 0;
  bool resting_ = false;
  std::uint64_t dropped_ = 0;
  const char* why_ = "lost";  // why the connection last ended
};

}  // namespace lines
