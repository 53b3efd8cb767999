// The client's side of a Telnet connection to a serial device server with
// the COM-PORT-CONTROL option: what the station sets on its UART goes to
// the server's port, and data passes with any byte value. Pure bytes in and
// out, no sockets, so that every exchange can be checked by a table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/backends.h"

namespace lines::telnet {

inline constexpr std::uint8_t kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253,
                              kDont = 254, kIac = 255;
inline constexpr std::uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
// COM-PORT-CONTROL commands from the client; the server answers each with
// the same code plus 100.
inline constexpr std::uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                              kSetControl = 5, kNotifyModemState = 7, kSetModemStateMask = 11;
// The modem state changes the server is asked to tell: every line and every
// delta, in the bits of an 8250's modem status register.
inline constexpr std::uint8_t kModemStateMask = 0xFF;
inline constexpr std::uint8_t kServerOffset = 100;
// SET-CONTROL values.
inline constexpr std::uint8_t kNoFlowControl = 1, kDtrOn = 8, kDtrOff = 9, kRtsOn = 11,
                              kRtsOff = 12;

using Bytes = std::vector<std::uint8_t>;

// Longer than any subnegotiation the client reads, a signature text
// included: a server that sends one does not speak the protocol.
inline constexpr std::size_t kMaxSubnegotiation = 256;

// A data byte on the wire: IAC doubled.
void put_data(std::uint8_t byte, Bytes& out);

class ComPortClient {
 public:
  // Values the server reported back for the settings it took; a server
  // that never answers leaves them unset, and nothing waits for them.
  struct Acks {
    bool rate_set = false, data_bits_set = false, parity_set = false, stop_set = false;
    std::uint32_t rate = 0;
    std::uint8_t data_bits = 0, parity = 0, stop = 0;
    std::uint8_t control = 0;  // the last SET-CONTROL answer, 0 for none
  };

  // A new connection: everything agreed before is forgotten, and `out` gets
  // the offers (COM-PORT-CONTROL and binary both ways, no go-ahead).
  void start(Bytes& out);
  // Bytes from the server: data bytes go to `data` (room for `n` at least;
  // it may be `in` itself, the data never runs ahead of the input), the
  // answers the negotiation needs to `out`. Returns the number of data bytes.
  // Once broken(), the rest of the input and everything after it is left
  // undecoded.
  std::size_t receive(const std::uint8_t* in, std::size_t n, std::uint8_t* data, Bytes& out);

  // The settings wanted on the server's port. They are sent once the
  // server has agreed to COM-PORT-CONTROL, and again after every start();
  // afterwards only what changed.
  void set_format(const platform::LineFormat& format, Bytes& out);
  void set_modem(bool dtr, bool rts, Bytes& out);

  // The server agreed to COM-PORT-CONTROL / has refused it.
  bool agreed() const { return us_[kComPortSlot] == Q::Yes; }
  bool refused() const { return refused_; }
  // The server has answered the offer either way.
  bool settled() const { return agreed() || refused_; }
  const Acks& acks() const { return acks_; }
  // The modem state the server last told (the status register's bits), or
  // -1 before it has told one on this connection.
  int modem_state() const { return modem_state_; }
  // The server sent a subnegotiation longer than kMaxSubnegotiation; the
  // stream cannot be followed any further on this connection.
  bool broken() const { return broken_; }

 private:
  enum class Q : std::uint8_t { No, WantYes, Yes };
  enum class In : std::uint8_t { Data, Iac, Verb, Sub, SubIac };
  // Options the station does itself (us_) and wants the server to do (him_).
  static constexpr int kBinarySlot = 0, kSgaSlot = 1, kComPortSlot = 2;
  static int slot(std::uint8_t option);

  void verb(std::uint8_t verb, std::uint8_t option, Bytes& out);
  void subnegotiation();
  void send_settings(Bytes& out);
  void send_format(Bytes& out);
  void send_control(std::uint8_t value, Bytes& out);

  Q us_[3] = {};
  Q him_[3] = {};  // only binary and go-ahead are asked of the server
  bool refused_ = false;
  bool broken_ = false;
  In in_ = In::Data;
  std::uint8_t verb_ = 0;
  // A subnegotiation as far as it is kept; longer ones (a signature text)
  // are cut, only their first bytes matter.
  std::uint8_t sub_[16] = {};
  std::size_t sub_len_ = 0;
  std::size_t sub_total_ = 0;

  platform::LineFormat format_{};
  bool dtr_ = false, rts_ = false;
  // What the server was told on this connection.
  bool sent_ = false;
  platform::LineFormat sent_format_{};
  bool sent_dtr_ = false, sent_rts_ = false;
  Acks acks_{};
  int modem_state_ = -1;
};

}  // namespace lines::telnet
