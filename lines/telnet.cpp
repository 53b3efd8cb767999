#include "lines/telnet.h"

namespace lines::telnet {
namespace {

void put_verb(std::uint8_t verb, std::uint8_t option, Bytes& out) {
  out.insert(out.end(), {kIac, verb, option});
}

// One COM-PORT-CONTROL command with its value, IAC doubled inside.
void put_command(std::uint8_t command, const std::uint8_t* value, std::size_t n, Bytes& out) {
  out.insert(out.end(), {kIac, kSb, kComPort, command});
  for (std::size_t i = 0; i < n; ++i) put_data(value[i], out);
  out.insert(out.end(), {kIac, kSe});
}

std::uint8_t parity_code(char parity) {
  switch (parity) {
    case 'O':
      return 2;
    case 'E':
      return 3;
    case 'M':
      return 4;
    case 'S':
      return 5;
    default:
      return 1;
  }
}

}  // namespace

void put_data(std::uint8_t byte, Bytes& out) {
  out.push_back(byte);
  if (byte == kIac) out.push_back(kIac);
}

int ComPortClient::slot(std::uint8_t option) {
  switch (option) {
    case kBinary:
      return kBinarySlot;
    case kSuppressGoAhead:
      return kSgaSlot;
    case kComPort:
      return kComPortSlot;
    default:
      return -1;
  }
}

void ComPortClient::start(Bytes& out) {
  for (Q& q : us_) q = Q::WantYes;
  him_[kBinarySlot] = him_[kSgaSlot] = Q::WantYes;
  him_[kComPortSlot] = Q::No;
  refused_ = false;
  broken_ = false;
  in_ = In::Data;
  sub_len_ = sub_total_ = 0;
  sent_ = false;
  acks_ = {};
  modem_state_ = -1;
  put_verb(kWill, kComPort, out);
  put_verb(kWill, kBinary, out);
  put_verb(kDo, kBinary, out);
  put_verb(kWill, kSuppressGoAhead, out);
  put_verb(kDo, kSuppressGoAhead, out);
}

std::size_t ComPortClient::receive(const std::uint8_t* in, std::size_t n, std::uint8_t* data,
                                   Bytes& out) {
  std::size_t d = 0;
  for (std::size_t i = 0; i < n && !broken_; ++i) {
    const std::uint8_t b = in[i];
    switch (in_) {
      case In::Data:
        if (b == kIac) {
          in_ = In::Iac;
        } else {
          data[d++] = b;
        }
        break;
      case In::Iac:
        in_ = In::Data;
        if (b == kIac) {
          data[d++] = b;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          in_ = In::Verb;
        } else if (b == kSb) {
          sub_len_ = sub_total_ = 0;
          in_ = In::Sub;
        }
        // Any other command (no-op, data mark, go-ahead, ...) means nothing
        // on a serial line.
        break;
      case In::Verb:
        in_ = In::Data;
        verb(verb_, b, out);
        break;
      case In::Sub:
      case In::SubIac:
        if (in_ == In::Sub && b == kIac) {
          in_ = In::SubIac;
          break;
        }
        if (in_ == In::SubIac && b == kSe) {
          in_ = In::Data;
          if (sub_total_ == sub_len_) subnegotiation();
          break;
        }
        // IAC IAC inside is one 255; IAC and anything else is taken as data
        // of the subnegotiation rather than lose the stream's place.
        in_ = In::Sub;
        if (sub_len_ < sizeof sub_) sub_[sub_len_++] = b;
        // Without an end in sight the stream's place is lost for good.
        if (++sub_total_ > kMaxSubnegotiation) broken_ = true;
        break;
    }
  }
  return d;
}

// Option negotiation without loops: an answer only where the state changes,
// a refusal for every option the station does not know.
void ComPortClient::verb(std::uint8_t verb, std::uint8_t option, Bytes& out) {
  const int s = slot(option);
  switch (verb) {
    case kDo:
    case kDont: {
      const bool yes = verb == kDo;
      if (s < 0) {
        if (yes) put_verb(kWont, option, out);
        return;
      }
      Q& q = us_[s];
      if (yes) {
        const bool was = q == Q::Yes;
        if (q == Q::No) put_verb(kWill, option, out);
        q = Q::Yes;
        if (s == kComPortSlot && !was) {
          refused_ = false;
          send_settings(out);
        }
      } else {
        if (q == Q::Yes) put_verb(kWont, option, out);
        q = Q::No;
        if (s == kComPortSlot) refused_ = true;
      }
      return;
    }
    case kWill:
    case kWont: {
      const bool yes = verb == kWill;
      if (s < 0 || s == kComPortSlot) {
        if (yes) put_verb(kDont, option, out);
        return;
      }
      Q& q = him_[s];
      if (yes) {
        if (q == Q::No) put_verb(kDo, option, out);
        q = Q::Yes;
      } else {
        if (q == Q::Yes) put_verb(kDont, option, out);
        q = Q::No;
      }
      return;
    }
    default:
      return;
  }
}

void ComPortClient::subnegotiation() {
  if (sub_len_ < 2 || sub_[0] != kComPort) return;
  const std::uint8_t* v = sub_ + 2;
  const std::size_t n = sub_len_ - 2;
  switch (sub_[1]) {
    case kServerOffset + kSetBaudRate:
      if (n >= 4) {
        acks_.rate_set = true;
        acks_.rate =
            std::uint32_t{v[0]} << 24 | std::uint32_t{v[1]} << 16 | std::uint32_t{v[2]} << 8 | v[3];
      }
      break;
    case kServerOffset + kSetDataSize:
      if (n >= 1) {
        acks_.data_bits_set = true;
        acks_.data_bits = v[0];
      }
      break;
    case kServerOffset + kSetParity:
      if (n >= 1) {
        acks_.parity_set = true;
        acks_.parity = v[0];
      }
      break;
    case kServerOffset + kSetStopSize:
      if (n >= 1) {
        acks_.stop_set = true;
        acks_.stop = v[0];
      }
      break;
    case kServerOffset + kSetControl:
      if (n >= 1) acks_.control = v[0];
      break;
    case kServerOffset + kNotifyModemState:
      if (n >= 1) modem_state_ = v[0];
      break;
    default:
      // Line state notices, signatures: nothing the station shows.
      break;
  }
}

void ComPortClient::send_format(Bytes& out) {
  const std::uint32_t rate = format_.rate();
  const std::uint8_t r[4] = {static_cast<std::uint8_t>(rate >> 24),
                             static_cast<std::uint8_t>(rate >> 16),
                             static_cast<std::uint8_t>(rate >> 8), static_cast<std::uint8_t>(rate)};
  put_command(kSetBaudRate, r, 4, out);
  const auto size = static_cast<std::uint8_t>(format_.data_bits);
  put_command(kSetDataSize, &size, 1, out);
  const std::uint8_t parity = parity_code(format_.parity);
  put_command(kSetParity, &parity, 1, out);
  // Two stop bits also with 5 data bits: the server's UART makes one and a
  // half of them, as a local one does.
  const std::uint8_t stop = format_.stop_bits == 2 ? 2 : 1;
  put_command(kSetStopSize, &stop, 1, out);
  sent_format_ = format_;
}

void ComPortClient::send_control(std::uint8_t value, Bytes& out) {
  put_command(kSetControl, &value, 1, out);
}

void ComPortClient::send_settings(Bytes& out) {
  send_format(out);
  send_control(kNoFlowControl, out);
  send_control(dtr_ ? kDtrOn : kDtrOff, out);
  send_control(rts_ ? kRtsOn : kRtsOff, out);
  put_command(kSetModemStateMask, &kModemStateMask, 1, out);
  sent_dtr_ = dtr_;
  sent_rts_ = rts_;
  sent_ = true;
}

void ComPortClient::set_format(const platform::LineFormat& format, Bytes& out) {
  format_ = format;
  if (agreed() && sent_ && !(format_ == sent_format_)) send_format(out);
}

void ComPortClient::set_modem(bool dtr, bool rts, Bytes& out) {
  dtr_ = dtr;
  rts_ = rts;
  if (!agreed() || !sent_) return;
  if (dtr_ != sent_dtr_) send_control(dtr_ ? kDtrOn : kDtrOff, out);
  if (rts_ != sent_rts_) send_control(rts_ ? kRtsOn : kRtsOff, out);
  sent_dtr_ = dtr_;
  sent_rts_ = rts_;
}

}  // namespace lines::telnet
