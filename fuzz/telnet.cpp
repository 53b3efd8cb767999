// The Telnet client with COM-PORT-CONTROL: a server's stream built from the
// input of data, option verbs, other commands and subnegotiations (short
// ones, acknowledgements of the settings, and ones longer than any server
// sends), decoded in pieces cut anywhere, into a buffer of its own or into
// the input's own bytes, with settings changed between the pieces.
// Checked: the data that comes out is exactly the data put in, up to a
// subnegotiation without end and nothing after it; the client is broken
// exactly then; what it sends is only well-formed verbs and COM-PORT-CONTROL
// commands, at most one answer per verb and the settings only when the
// server agrees; an acknowledgement it decoded is what the server sent.
#include "lines/telnet.h"

#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

const std::size_t fuzz::kLongestInput = 4096;  // the libFuzzer default

namespace {

namespace t = lines::telnet;
using t::Bytes;

// Walks what the client sent: verbs and commands only, each whole.
// Returns the number of verbs; `commands` counts the commands.
std::size_t check_sent(const Bytes& out, std::size_t& commands) {
  std::size_t verbs = 0;
  for (std::size_t i = 0; i < out.size();) {
    FUZZ_CHECK(out[i] == t::kIac && i + 2 < out.size(), "sent a data byte or half a command");
    const std::uint8_t verb = out[i + 1];
    if (verb >= t::kWill && verb <= t::kDont) {
      verbs++;
      i += 3;
      continue;
    }
    FUZZ_CHECK(verb == t::kSb && out[i + 2] == t::kComPort, "sent another command");
    FUZZ_CHECK(
        i + 3 < out.size() && ((out[i + 3] >= t::kSetBaudRate && out[i + 3] <= t::kSetControl) ||
                               out[i + 3] == t::kSetModemStateMask),
        "sent an unknown COM-PORT-CONTROL command");
    std::size_t j = i + 4;
    for (;;) {
      FUZZ_CHECK(j + 1 < out.size(), "a command without its end");
      if (out[j] == t::kIac) {
        if (out[j + 1] == t::kSe) break;
        FUZZ_CHECK(out[j + 1] == t::kIac, "IAC not doubled inside a command");
        j += 2;
      } else {
        ++j;
      }
    }
    commands++;
    i = j + 2;
  }
  return verbs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  Bytes stream, want;
  bool endless = false;  // a subnegotiation longer than any server's is in the stream
  std::size_t verbs_in = 0;
  bool may_agree = false;  // a DO COM-PORT-CONTROL the client reads
  std::uint32_t rate = 0;
  bool rate_set = false;
  // The stream first: ops until a NUL op or the input's end.
  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    if (op == 0) break;
    switch (op % 6) {
      case 0:
      case 1: {  // data, any value
        const std::uint8_t b = in.byte();
        t::put_data(b, stream);
        if (!endless) want.push_back(b);
        break;
      }
      case 2: {  // an option verb
        const auto verb = static_cast<std::uint8_t>(t::kWill + in.byte() % 4);
        const std::uint8_t option = in.byte() % 4 == 0 ? t::kComPort : in.byte();
        stream.insert(stream.end(), {t::kIac, verb, option});
        if (!endless) {
          verbs_in++;
          may_agree = may_agree || (verb == t::kDo && option == t::kComPort);
        }
        break;
      }
      case 3: {  // another command, or SE out of place
        const auto cmd = static_cast<std::uint8_t>(t::kSe + in.byte() % 10);
        stream.insert(stream.end(), {t::kIac, cmd});
        break;
      }
      case 4: {  // a short subnegotiation of any option but COM-PORT-CONTROL
        const std::size_t n = in.byte() % 24;
        stream.insert(stream.end(), {t::kIac, t::kSb});
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint8_t b = in.byte();
          t::put_data(i == 0 && b == t::kComPort ? b + 1 : b, stream);
        }
        stream.insert(stream.end(), {t::kIac, t::kSe});
        break;
      }
      case 5: {  // an acknowledged rate, or one without end
        const std::uint8_t kind = in.byte();
        stream.insert(stream.end(), {t::kIac, t::kSb, t::kComPort});
        if (kind % 2 == 0) {
          const std::size_t n = t::kMaxSubnegotiation + 1 + kind;
          for (std::size_t i = 0; i < n; ++i) t::put_data(in.byte(), stream);
          endless = true;
          break;
        }
        std::uint32_t r = 0;
        t::put_data(t::kServerOffset + t::kSetBaudRate, stream);
        for (int i = 0; i < 4; ++i) {
          const std::uint8_t b = in.byte();
          r = r << 8 | b;
          t::put_data(b, stream);
        }
        stream.insert(stream.end(), {t::kIac, t::kSe});
        if (!endless) {
          rate = r;
          rate_set = true;
        }
        break;
      }
    }
  }

  // Then the pieces: what is left of the input says where the stream is cut
  // and what the station sets between the pieces.
  t::ComPortClient client;
  Bytes out, got;
  client.start(out);
  std::size_t commands = 0;
  std::size_t verbs_out = check_sent(out, commands);
  FUZZ_CHECK(verbs_out == 5 && commands == 0, "the offers");
  out.clear();
  std::vector<std::uint8_t> piece;
  for (std::size_t at = 0; at < stream.size();) {
    const std::uint8_t how = in.byte();
    const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + how % 64);
    piece.assign(stream.begin() + static_cast<std::ptrdiff_t>(at),
                 stream.begin() + static_cast<std::ptrdiff_t>(at + n));
    std::size_t d;
    if (how & 0x40) {
      d = client.receive(piece.data(), n, piece.data(), out);  // in place, as the line does
    } else {
      std::vector<std::uint8_t> buf(n);
      d = client.receive(piece.data(), n, buf.data(), out);
      piece = buf;
    }
    FUZZ_CHECK(d <= n, "more data than bytes");
    got.insert(got.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(d));
    if (how & 0x80) {
      const std::uint8_t f = in.byte();
      client.set_format(
          {static_cast<std::uint16_t>(f * 257u), 5 + f % 4, "NOEMS"[f % 5], 1 + (f >> 7)}, out);
      client.set_modem(f & 1, f & 2, out);
    }
    at += n;
  }
  FUZZ_CHECK(got == want, "the data decoded is not the data sent");
  FUZZ_CHECK(client.broken() == endless);
  commands = 0;
  verbs_out = check_sent(out, commands);
  FUZZ_CHECK(verbs_out <= verbs_in, "more than one answer to a verb");
  FUZZ_CHECK(may_agree || commands == 0, "settings sent to a server that never agreed");
  if (rate_set) {
    FUZZ_CHECK(client.acks().rate_set && client.acks().rate == rate, "the acknowledged rate");
  } else {
    FUZZ_CHECK(!client.acks().rate_set, "a rate never acknowledged");
  }
  return 0;
}
